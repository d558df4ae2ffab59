#pragma once
#include "ado/ConnectionString.h"
#include "ado/postgres/ServerConnection.h"

#include <memory>
#include <string>
#include <string_view>

namespace gendb {

// The providers whose databases the generator writes into.
inline constexpr std::string_view kWrittenProviders[] = {"PostgreSQL", "ODBC", "MariaDB", "MySQL"};

// The settings of a connection string to a PostgreSQL, ODBC or MariaDB database. Throws
// GenDbError, which never quotes the string (it may hold a password), unless it parses
// and names one of kWrittenProviders.
ado::ConnectionString serverSettings(const std::string& connectionString);

// True when the settings name Provider=ODBC.
bool namesOdbc(const ado::ConnectionString& settings);
// True when the settings name Provider=MariaDB (or MySQL).
bool namesMariaDB(const ado::ConnectionString& settings);

// The settings without Password, as a connection string again: fit to be shown.
std::string shownConnectionString(const ado::ConnectionString& settings);

// A connection made as the PostgreSQL provider makes its own. A failure throws
// GenDbError with the provider's message, which names the database, not the password.
std::unique_ptr<ado::postgres::ServerConnection> connectToServer(const ado::ConnectionString& settings);

} // namespace gendb
