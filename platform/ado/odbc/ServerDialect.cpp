#include "ServerDialect.h"

#include "ado/PostgresProcessTable.h"
#include "core/AsciiCase.h"

#include <string>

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

std::string_view ServerDialect::processTableQuery() const
{
    // The right to run the function is checked before any of a statement runs, so it is
    // asked apart.
    static const std::string postgres
        = "SELECT CASE WHEN " + std::string(kPostgresMayReadProcessTable) + " THEN 'yes' ELSE 'no' END";
    return family_ == ServerFamily::PostgreSql ? std::string_view(postgres) : std::string_view();
}

std::string ServerDialect::activityQuery(std::string_view session, bool readsProcesses) const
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
        // The log that every session writes says nothing of this one; its own server process
        // does, where the role may have the server read the process table. A change whose
        // process is at work moves the mark; a read, a stopped process, or one that cannot be
        // seen keeps it, and so gets one more bound.
        return std::string(readsProcesses ? "SELECT CASE WHEN backend_xid IS NULL THEN 'listed'"
                                            " WHEN coalesce(substring(pg_read_file('/proc/' || pid || '/stat', 0, 1024,"
                                            " true) FROM '\\) (.)[^)]*$'), 'T') IN ('T', 't', 'Z', 'X') THEN 'listed'"
                                            " ELSE clock_timestamp()::text END"
                                          : "SELECT 'listed'")
            + " FROM pg_stat_activity WHERE pid = " + number
            + " AND state = 'active' AND wait_event_type IS DISTINCT FROM 'Client'";
    case ServerFamily::SQLite:
    case ServerFamily::Unknown: break;
    }
    return {};
}

} // namespace ado::odbc
