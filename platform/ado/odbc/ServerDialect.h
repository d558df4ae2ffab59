#pragma once
#include "ErrorMessage.h"

#include <string>
#include <string_view>
#include <vector>

namespace ado::odbc {

// What the provider does differently for the server behind the driver, which
// SQLGetInfo's SQL_DBMS_NAME names.
class ServerDialect {
public:
    explicit ServerDialect(std::string_view databaseProductName);

    ServerFamily family() const { return family_; }
    // Statements for a new session: wait for another session's lock as long as the
    // other providers do (1.5 s; MySQL counts whole seconds, so 2), then fail. The
    // SQLite3 driver's wait is a setting of its connection instead (LockWaitSetting.h).
    std::vector<std::string> sessionSetup() const;
    // A statement run before a query is described, where the driver would describe it
    // by a schema older than the file's: the SQLite3 driver describes a statement by
    // its connection's copy of the schema, which another program's change of a table
    // leaves as it was until the connection next reads the file. Empty for others.
    std::string_view schemaRefresh() const;
    // A statement listing the warnings of the last statement (Level, Code, Message),
    // for a server whose driver reports none of them: MySQL outside strict mode cuts
    // a text that does not fit, or stores 0 for a number it cannot read, and only
    // warns. Empty for servers whose drivers report warnings themselves.
    std::string_view warningsQuery() const;
    // A statement giving the session's number as the server's list of sessions knows
    // it; empty for a server whose list the provider cannot read.
    std::string_view sessionQuery() const;
    // A statement giving 'yes' where the session's role may have the server read its
    // process table, which activityQuery() then asks; empty where it never does.
    std::string_view processTableQuery() const;
    // A statement giving one row while the session `session` (a number sessionQuery()
    // gave) is running a statement and does not wait on its client, none otherwise.
    // Its one value marks the server's progress where activityShowsProgress().
    std::string activityQuery(std::string_view session, bool readsProcesses = false) const;
    // Whether the mark moves only while the server works: PostgreSQL's, since a server
    // process of PostgreSQL stopped alone still lists as running. A MySQL session is a thread of the one server process, which a stop
    // freezes whole, so that the asking itself goes unanswered.
    bool activityShowsProgress() const { return family_ == ServerFamily::PostgreSql; }

private:
    ServerFamily family_;
};

} // namespace ado::odbc
