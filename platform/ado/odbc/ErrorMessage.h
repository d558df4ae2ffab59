#pragma once
#include "Diagnostics.h"

#include "ado/OleException.h"
#include "ado/ServerMessages.h"

#include <string>
#include <string_view>
#include <vector>

namespace ado::odbc {

// What the provider asked of the driver when it failed: Read is the fetching of a
// query's rows and values once it ran.
enum class Request { Connect, Query, Read, Change };

// The family of the database server, where its own error numbers say more than the SQLSTATE.
// SQLite is a file the driver opens itself (the SQLite3 ODBC driver).
enum class ServerFamily { Unknown, MySql, PostgreSql, SQLite };

// Who and what a failure is about, for the user's message.
struct ErrorContext {
    std::string database; // "server:port/database", the data source name, or what else names it
    std::string user; // as the connection string gives it; may be empty
    std::string dataSourceName; // DSN, if given
    std::string driverName; // Driver, if given, without its braces
    ServerFamily family = ServerFamily::Unknown;
};

// The user's message for the status records of a failed `request`, a sentence
// naming the database, and its kind; the first record that is not a warning decides.
Failure errorMessage(Request request, const std::vector<Diagnostic>& records, const ErrorContext& context);

// "The database '...' refused the change: <reason>.", for a change the data refused,
// `reason` as the driver gives it.
std::string refusedChangeMessage(const std::string& database, std::string_view reason);

// True when the records say that the connection itself broke, so that the
// next statement must connect again.
bool endsConnection(const std::vector<Diagnostic>& records, ServerFamily family);

// The first record that is not a warning (class 01), or the first record; null when there is none.
const Diagnostic* decidingRecord(const std::vector<Diagnostic>& records);

} // namespace ado::odbc
