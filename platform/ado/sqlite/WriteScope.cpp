/*
 * Opens a transaction or savepoint on construction and closes it through commit() or undo(). The
 * open_ flag tells undo(), which the destructor also calls, whether anything is left to reverse.
 * The statement text is held as a view, so it must outlive the scope.
 */
#include "WriteScope.h"

namespace ado::sqlite {

WriteScope::WriteScope(Database& database, std::string_view sql) : database_(database), sql_(sql)
{
    ownsTransaction_ = !database.inTransaction();
    const int rc = run(ownsTransaction_ ? "BEGIN IMMEDIATE" : "SAVEPOINT itemload_change");
    if (rc != SQLITE_OK)
        database.fail(rc, sql, Intent::Change);
    open_ = true;
}

int WriteScope::run(const char* sql) const
{
    return sqlite3_exec(database_.handle(), sql, nullptr, nullptr, nullptr);
}

void WriteScope::commit()
{
    if (!ownsTransaction_) {
        const int rc = run("RELEASE itemload_change"); // only ends the savepoint: commits nothing yet
        if (rc != SQLITE_OK)
            database_.fail(rc, sql_, Intent::Change);
        open_ = false;
        return;
    }
    int rc = SQLITE_OK;
    for (int attempt = 0;; ++attempt) {
        rc = run("COMMIT");
        if (rc == SQLITE_OK) {
            open_ = false;
            return;
        }
        // The low byte is the primary result code: 261, an extended busy code, gives 5,
        // SQLITE_BUSY.
        if ((rc & 0xFF) != SQLITE_BUSY || !database_.inTransaction() || !database_.lockWait().pause(attempt))
            break;
    }
    // The error is captured before the rollback, which would overwrite the connection's last
    // error.
    const EOleException error = database_.error(rc, sql_, Intent::Change);
    undo();
    throw error;
}

void WriteScope::undo()
{
    if (!open_)
        return;
    open_ = false;
    // Some failures (a full disk, an I/O error) end the whole transaction in SQLite already.
    if (!database_.inTransaction())
        return;
    if (!ownsTransaction_ && run("ROLLBACK TO itemload_change") == SQLITE_OK) {
        // Rolling back to a savepoint leaves it open, so it is released too.
        run("RELEASE itemload_change");
        return;
    }
    run("ROLLBACK");
    if (database_.inTransaction())
        database_.abandon();
}

} // namespace ado::sqlite
