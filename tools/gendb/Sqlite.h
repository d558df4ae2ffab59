#pragma once
#include <filesystem>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace gendb {

// An open SQLite database file, closed on destruction. Failures throw GenDbError
// with the engine's message.
class SqliteDatabase {
public:
    // Opens the file for writing, creating it if it is not there.
    explicit SqliteDatabase(const std::filesystem::path& file);
    ~SqliteDatabase();
    SqliteDatabase(const SqliteDatabase&) = delete;
    SqliteDatabase& operator=(const SqliteDatabase&) = delete;

    void execute(const std::string& sql);
    sqlite3* handle() const { return db_; }
    [[noreturn]] void fail() const;

private:
    sqlite3* db_ = nullptr;
};

// A prepared statement, finalized on destruction.
class SqliteStatement {
public:
    SqliteStatement(SqliteDatabase& db, const std::string& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Parameters count from 1. The text is not copied: it must stay as it is until run() returns.
    void bindText(int parameter, std::string_view text);
    void bindNull(int parameter);
    // Runs a statement that returns no rows and makes it ready to be bound and run again.
    void run();

private:
    SqliteDatabase& db_;
    sqlite3_stmt* statement_ = nullptr;
};

} // namespace gendb
