#pragma once
#include "ErrorMessage.h"
#include "FileStamp.h"
#include "Handles.h"
#include "LockWait.h"

#include "ado/OleException.h"

#include <optional>
#include <string>
#include <string_view>

namespace ado::sqlite {

// One open SQLite database file, and the place where its failures become
// EOleException with a message naming the file.
class Database {
public:
    // Opens the existing file at the absolute `path`; never creates one. A file
    // with no write permission bit opens read-only, whoever the process runs as,
    // as a file marked read-only does; whether any other file can be changed is
    // left to the engine, which finds out when a change needs it. The file is
    // read once, so that one that is not a database fails here. Without
    // `waitForLocks`, another program's lock fails a statement at once.
    explicit Database(std::string path, bool waitForLocks = true);
    // The library's process-wide settings, which it takes only before it starts: a
    // program that opens SQLite by other ways first calls this before them.
    static void configureLibrary();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    sqlite3* handle() const { return db_.get(); }
    const std::string& path() const { return facts_.file; }

    // Starts an action: the full wait for other programs' locks again.
    void beginAction() { lockWait_.renew(); }
    LockWait& lockWait() { return lockWait_; }

    // Whether the file may have changed on disk since the last noteUse() (or
    // since it was opened): replaced, deleted, or written by anyone, even in
    // place with a header that happens to be the same.
    bool changedOnDisk() const { return !stamp_ || !stamp_->unchanged(FileStamp::take(facts_.file, db_.get())); }
    // Whether the path no longer names the file open here: deleted, or replaced by another file.
    bool replacedOnDisk() const { return !stamp_ || !stamp_->sameFile(FileStamp::take(facts_.file, db_.get())); }
    // The file as it is now is the one this connection has seen.
    void noteUse() { stamp_ = FileStamp::take(facts_.file, db_.get()); }
    // Whether `other` has the same file open (the same device and inode).
    bool sameFileAs(const Database& other) const { return stamp_ && stamp_->sameFile(other.stamp_); }

    // Whether a transaction is open on the connection.
    bool inTransaction() const { return sqlite3_get_autocommit(db_.get()) == 0; }
    // Whether a cursor is in the middle of its rows, holding the file's read lock.
    bool reading() const;
    // The connection could not end a transaction of its own; it must not be used again.
    void abandon() { abandoned_ = true; }
    bool abandoned() const { return abandoned_; }

    // Prepares the one statement in `sql`; text after it other than blanks and
    // comments is refused, so that nothing of a longer text ever runs.
    StatementHandle prepare(std::string_view sql, Intent intent = Intent::Read) const;

    // The EOleException for SQLite result `code` of running `sql`, from the
    // engine's state right now (before anything else runs on the connection).
    EOleException error(int code, std::string_view sql, Intent intent = Intent::Read) const;
    [[noreturn]] void fail(int code, std::string_view sql, Intent intent = Intent::Read) const
    {
        throw error(code, sql, intent);
    }

private:
    bool onlyBlanksAndComments(const char* text, const char* end) const;

    DatabaseFacts facts_;
    LockWait lockWait_; // before the connection: closing it may still wait
    DatabaseHandle db_;
    std::optional<FileStamp> stamp_;
    bool abandoned_ = false;
};

} // namespace ado::sqlite
