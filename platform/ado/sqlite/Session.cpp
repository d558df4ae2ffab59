#include "Session.h"

#include "Cursor.h"

#include "ado/OleException.h"

namespace ado::sqlite {

std::unique_ptr<ProviderCursor> Session::openQuery(std::string_view sql)
{
    StatementHandle statement = database_.prepare(sql);
    // Checked before the first step, so that a statement that changes data is not run by a query.
    if (sqlite3_column_count(statement.get()) == 0)
        throw EOleException("The statement returns no rows, so it cannot be opened as a query.", 0,
                            std::string(sql));
    return std::make_unique<Cursor>(database_, std::move(statement));
}

std::int64_t Session::execute(std::string_view sql)
{
    StatementHandle statement = database_.prepare(sql);
    sqlite3* db = database_.handle();
    const sqlite3_int64 before = sqlite3_total_changes64(db);
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(statement.get());
    // In autocommit mode a failed statement is rolled back as a whole by SQLite itself.
    if (rc != SQLITE_DONE)
        database_.fail(rc, sql);
    // sqlite3_changes64 keeps the count of the last data change, so a statement
    // that changed nothing (DDL, a SELECT) must not report it.
    return sqlite3_total_changes64(db) == before ? 0 : sqlite3_changes64(db);
}

} // namespace ado::sqlite
