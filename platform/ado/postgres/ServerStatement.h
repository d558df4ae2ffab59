#pragma once
#include "ErrorMessage.h"
#include "Handles.h"
#include "ServerConnection.h"

#include <string>
#include <vector>

namespace ado::postgres {

// Runs `sql` with its text parameters on `connection` within the connection's
// bounds and returns its result; a failure throws as `request` failing.
ResultHandle runStatement(ServerConnection& connection, const std::string& sql,
                          const std::vector<std::string>& parameters = {}, Request request = Request::Query);

// The first value of a result's first row; empty when there is none.
std::string firstValue(const PGresult* result);

} // namespace ado::postgres
