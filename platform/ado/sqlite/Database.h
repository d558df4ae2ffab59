#pragma once
#include "ErrorMessage.h"
#include "Handles.h"

#include "ado/OleException.h"

#include <string>
#include <string_view>
#include <sys/types.h>

namespace ado::sqlite {

// One open SQLite database file, and the place where its failures become
// EOleException with a message naming the file.
class Database {
public:
    // Opens the existing file at the absolute `path`; never creates one. A file
    // with no write permission bit, or in a folder that cannot be written, opens
    // read-only, whoever the process runs as. The file is read once, so that one
    // that is not a database fails here. Another program's lock is waited for
    // `busyMilliseconds` before it counts as locked.
    explicit Database(std::string path, int busyMilliseconds = kBusyMilliseconds);

    // How long a statement waits for another program's lock before reporting it.
    static constexpr int kBusyMilliseconds = 1500;

    sqlite3* handle() const { return db_.get(); }
    const std::string& path() const { return facts_.file; }

    // Whether the path still names the file that is open here (the same device
    // and inode): false once it was deleted, or replaced by another file.
    bool pathNamesThisFile() const;
    // Whether `other` has the same file open (the same device and inode).
    bool sameFileAs(const Database& other) const { return device_ == other.device_ && inode_ == other.inode_; }

    // Prepares the one statement in `sql`; text after it other than blanks and
    // comments is refused, so that nothing of a longer text ever runs.
    StatementHandle prepare(std::string_view sql) const;

    // The EOleException for SQLite result `code` of running `sql`, from the
    // engine's state right now (before anything else runs on the connection).
    EOleException error(int code, std::string_view sql) const;
    [[noreturn]] void fail(int code, std::string_view sql) const { throw error(code, sql); }

private:
    bool onlyBlanksAndComments(const char* text, const char* end) const;

    DatabaseFacts facts_;
    dev_t device_ = 0;
    ino_t inode_ = 0;
    DatabaseHandle db_;
};

} // namespace ado::sqlite
