#include "Database.h"

#include "ErrorMessage.h"

#include "ado/OleException.h"

#include <cerrno>
#include <climits>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>

namespace ado::sqlite {
namespace {

bool hasWriteBit(const struct stat& status)
{
    return (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

// The folder SQLite makes its journal in: beside the file a link leads to.
std::string journalFolder(const std::string& file)
{
    std::error_code error;
    const std::filesystem::path target = std::filesystem::canonical(file, error);
    return (error ? std::filesystem::path(file) : target).parent_path().string();
}

} // namespace

// Settings SQLite takes only before it starts; where it has started already,
// nothing changes. It counts the memory it holds under one process-wide lock on
// every allocation, and this SQLite (built without lookaside) allocates for every
// value a change hook reads: the counts are never read, so they are turned off.
// And each connection's page cache would begin with a bulk of twenty pages at its
// first read, more than a reader's cache of a few pages ever holds: with fifteen
// readers 1.3 MB beside the rows. Without it pages are allocated as they are used.
void Database::configureLibrary()
{
    static const bool once = [] {
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
        sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
        return true;
    }();
    (void)once;
}

Database::Database(std::string path, bool waitForLocks)
{
    configureLibrary();
    facts_.file = std::move(path);
    const std::string& file = facts_.file;
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            throw EOleException(ErrorKind::NotFound, "Could not find file '" + file + "'.", {}, {SQLITE_CANTOPEN});
        throw EOleException(ErrorKind::Unreachable,
                            "Could not open file '" + file + "': " + std::generic_category().message(error) + ".", {},
                            {SQLITE_CANTOPEN});
    }
    // A folder, pipe or device is no database, and opening some of them would block.
    if (!S_ISREG(status.st_mode))
        throw EOleException(ErrorKind::NotFound, "The path '" + file + "' is not a file.", {}, {SQLITE_CANTOPEN});
    facts_.folder = journalFolder(file);

    // A file without a write bit is marked read-only, and stays so even for root. Everything else
    // (a folder that refuses the journal, files beside the database) is for the engine to find out.
    // No mutex: each connection is used by one thread at a time (the session's by the window's
    // thread, a reader's by its own), so SQLite's locking would only cost time.
    const int flags = SQLITE_OPEN_NOMUTEX | (hasWriteBit(status) ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY);
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    db_.reset(raw);
    if (rc != SQLITE_OK)
        fail(rc, {});
    sqlite3_extended_result_codes(raw, 1);
    if (waitForLocks)
        lockWait_.attach(raw);

    // SQLite reads the file lazily; reading the schema now makes a damaged or foreign file fail at open.
    StatementHandle check = prepare("PRAGMA schema_version");
    const int checked = sqlite3_step(check.get());
    if (checked != SQLITE_ROW)
        fail(checked, {});
    noteUse();
}

bool Database::reading() const
{
    for (sqlite3_stmt* statement = sqlite3_next_stmt(db_.get(), nullptr); statement;
         statement = sqlite3_next_stmt(db_.get(), statement))
        if (sqlite3_stmt_busy(statement))
            return true;
    return false;
}

StatementHandle Database::prepare(std::string_view sql, Intent intent) const
{
    if (sql.size() > std::size_t(INT_MAX))
        throw EOleException(ErrorKind::StatementWrong, "The SQL statement is too long.", std::string(sql),
                            {SQLITE_TOOBIG});
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_.get(), sql.data(), int(sql.size()), &raw, &tail);
    StatementHandle statement(raw);
    if (rc != SQLITE_OK)
        fail(rc, sql, intent);
    if (!statement)
        throw EOleException(ErrorKind::StatementWrong, "The SQL statement is empty.", std::string(sql));
    if (!onlyBlanksAndComments(tail, sql.data() + sql.size()))
        throw EOleException(ErrorKind::StatementWrong, "The SQL text holds more than one statement.", std::string(sql));
    return statement;
}

bool Database::onlyBlanksAndComments(const char* text, const char* end) const
{
    while (text < end) {
        sqlite3_stmt* raw = nullptr;
        const char* after = nullptr;
        const int rc = sqlite3_prepare_v2(db_.get(), text, int(end - text), &raw, &after);
        StatementHandle statement(raw);
        if (rc != SQLITE_OK || statement)
            return false;
        if (after == nullptr || after <= text)
            return true;
        text = after;
    }
    return true;
}

EOleException Database::error(int code, std::string_view sql, Intent intent) const
{
    DatabaseFacts facts = facts_;
    facts.intent = intent;
    facts.readOnly = db_ && sqlite3_db_readonly(db_.get(), "main") == 1;
    facts.systemError = db_ ? sqlite3_system_errno(db_.get()) : 0;
    const char* engineMessage = db_ ? sqlite3_errmsg(db_.get()) : sqlite3_errstr(code);
    return EOleException(errorMessage(code, engineMessage, facts), std::string(sql), {code});
}

} // namespace ado::sqlite
