#pragma once
#include "ado/OleException.h"
#include "ado/ServerMessages.h"

#include <string>
#include <string_view>

namespace ado::postgres {

// What the provider asked of the server when it refused.
enum class Request { Connect, Query, Change };

// The user's message for a server error with SQLSTATE `state` and primary
// message `serverMessage`, naming the database `database` ("host:port/name"),
// and its kind. `user` is the role that logged in or tried to.
Failure errorMessage(Request request, std::string_view state, std::string_view serverMessage,
                     const std::string& database, std::string_view user);

// The message for a statement given up on `database` while the server, which is
// up, was still at work on it or could not show that it was.
std::string unansweredStatementMessage(const std::string& database);

// True for the SQLSTATEs of a connection that the server has ended or lost.
bool endsConnection(std::string_view state);

} // namespace ado::postgres
