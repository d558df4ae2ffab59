#pragma once
#include "Handles.h"

#include <string>
#include <string_view>

namespace ado::sqlite {

// One open SQLite database file, and the place where its failures become
// EOleException with a message naming the file.
class Database {
public:
    // Opens the existing file at the absolute `path`; never creates one. A file
    // with no write permission bit opens read-only, whoever the process runs as.
    // The file is read once, so that one that is not a database fails here.
    explicit Database(std::string path);

    sqlite3* handle() const { return db_.get(); }
    const std::string& path() const { return path_; }

    // Prepares the one statement in `sql`; text after it other than blanks and
    // comments is refused, so that nothing of a longer text ever runs.
    StatementHandle prepare(std::string_view sql) const;

    // Throws the EOleException for SQLite result `code` of running `sql`.
    [[noreturn]] void fail(int code, std::string_view sql) const;

private:
    bool onlyBlanksAndComments(const char* text, const char* end) const;

    std::string path_;
    DatabaseHandle db_;
};

} // namespace ado::sqlite
