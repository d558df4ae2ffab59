#include "Database.h"

#include "ErrorMessage.h"

#include "ado/OleException.h"

#include <cerrno>
#include <climits>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>

namespace ado::sqlite {
namespace {

bool hasWriteBit(const std::string& path)
{
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && (status.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) != 0;
}

} // namespace

Database::Database(std::string path, int busyMilliseconds)
{
    facts_.file = std::move(path);
    facts_.folder = std::filesystem::path(facts_.file).parent_path().string();
    const std::string& file = facts_.file;
    struct stat status {};
    if (::stat(file.c_str(), &status) != 0) {
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            throw EOleException("Could not find file '" + file + "'.", SQLITE_CANTOPEN);
        throw EOleException("Could not open file '" + file + "': " + std::generic_category().message(error) + ".",
                            SQLITE_CANTOPEN);
    }
    // A folder, pipe or device is no database, and opening some of them would block.
    if (!S_ISREG(status.st_mode))
        throw EOleException("The path '" + file + "' is not a file.", SQLITE_CANTOPEN);
    device_ = status.st_dev;
    inode_ = status.st_ino;

    if (!hasWriteBit(file))
        facts_.readOnly = ReadOnlyReason::File;
    else if (!hasWriteBit(facts_.folder) || ::access(facts_.folder.c_str(), W_OK) != 0)
        facts_.readOnly = ReadOnlyReason::Folder; // no room for the journal a change needs
    const int flags = SQLITE_OPEN_NOMUTEX
        | (facts_.readOnly != ReadOnlyReason::None ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE);
    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(file.c_str(), &raw, flags, nullptr);
    db_.reset(raw);
    if (rc != SQLITE_OK)
        fail(rc, {});
    sqlite3_extended_result_codes(raw, 1);
    sqlite3_busy_timeout(raw, busyMilliseconds);

    // SQLite reads the file lazily; reading the schema now makes a damaged or foreign file fail at open.
    StatementHandle check = prepare("PRAGMA schema_version");
    const int checked = sqlite3_step(check.get());
    if (checked != SQLITE_ROW)
        fail(checked, {});
}

bool Database::pathNamesThisFile() const
{
    struct stat status {};
    return ::stat(facts_.file.c_str(), &status) == 0 && status.st_dev == device_ && status.st_ino == inode_;
}

StatementHandle Database::prepare(std::string_view sql) const
{
    if (sql.size() > std::size_t(INT_MAX))
        throw EOleException("The SQL statement is too long.", SQLITE_TOOBIG, std::string(sql));
    sqlite3_stmt* raw = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db_.get(), sql.data(), int(sql.size()), &raw, &tail);
    StatementHandle statement(raw);
    if (rc != SQLITE_OK)
        fail(rc, sql);
    if (!statement)
        throw EOleException("The SQL statement is empty.", 0, std::string(sql));
    if (!onlyBlanksAndComments(tail, sql.data() + sql.size()))
        throw EOleException("The SQL text holds more than one statement.", 0, std::string(sql));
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

EOleException Database::error(int code, std::string_view sql) const
{
    DatabaseFacts facts = facts_;
    facts.systemError = db_ ? sqlite3_system_errno(db_.get()) : 0;
    const char* engineMessage = db_ ? sqlite3_errmsg(db_.get()) : sqlite3_errstr(code);
    return EOleException(errorMessage(code, engineMessage, facts), code, std::string(sql));
}

} // namespace ado::sqlite
