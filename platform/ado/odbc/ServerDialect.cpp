#include "ServerDialect.h"

#include "core/AsciiCase.h"

namespace ado::odbc {
namespace {

ServerFamily familyNamed(std::string_view name)
{
    if (core::sameTextAscii(name, "MySQL") || core::sameTextAscii(name, "MariaDB"))
        return ServerFamily::MySql;
    if (core::sameTextAscii(name, "PostgreSQL"))
        return ServerFamily::PostgreSql;
    if (core::sameTextAscii(name, "SQLite"))
        return ServerFamily::SQLite;
    return ServerFamily::Unknown;
}

} // namespace

ServerDialect::ServerDialect(std::string_view databaseProductName) : family_(familyNamed(databaseProductName)) {}

std::vector<std::string> ServerDialect::sessionSetup() const
{
    switch (family_) {
    case ServerFamily::MySql: return {"SET SESSION innodb_lock_wait_timeout = 2, lock_wait_timeout = 2"};
    case ServerFamily::PostgreSql: return {"SET lock_timeout = 1500"};
    case ServerFamily::SQLite:
    case ServerFamily::Unknown: break;
    }
    return {};
}

std::string_view ServerDialect::schemaRefresh() const
{
    return family_ == ServerFamily::SQLite ? "SELECT 1 FROM sqlite_master LIMIT 1" : "";
}

std::string_view ServerDialect::warningsQuery() const
{
    return family_ == ServerFamily::MySql ? "SHOW WARNINGS" : "";
}

std::string_view ServerDialect::sessionQuery() const
{
    switch (family_) {
    case ServerFamily::MySql: return "SELECT CONNECTION_ID()";
    case ServerFamily::PostgreSql: return "SELECT pg_backend_pid()";
    case ServerFamily::SQLite:
    case ServerFamily::Unknown: break;
    }
    return "";
}

std::string ServerDialect::activityQuery(std::string_view session) const
{
    // Waits on the client are the states of a server reading or writing its socket, for
    // bytes that the silent connection does not carry; any other state is the server's work.
    const std::string number(session);
    switch (family_) {
    case ServerFamily::MySql:
        return "SELECT ID FROM information_schema.PROCESSLIST WHERE ID = " + number
            + " AND COMMAND IN ('Query', 'Execute')"
              " AND COALESCE(STATE, '') NOT IN ('Reading from net', 'Writing to net', 'Sending to client')";
    case ServerFamily::PostgreSql:
        return "SELECT pg_current_wal_insert_lsn()::text FROM pg_stat_activity WHERE pid = " + number
            + " AND state = 'active' AND wait_event_type IS DISTINCT FROM 'Client'";
    case ServerFamily::SQLite:
    case ServerFamily::Unknown: break;
    }
    return {};
}

} // namespace ado::odbc
