#pragma once
#include "Database.h"
#include "WidthRules.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ado::sqlite {

// A value a statement wrote that is longer than its column's width.
struct WidthViolation {
    const TableRules* table = nullptr;
    const WidthColumn* column = nullptr;
    std::size_t length = 0;
};

// Watches, through SQLite's pre-update hook, every row a statement inserts or
// updates in the tables of `rules`, WITHOUT ROWID tables and rows written by
// triggers included, and notes each value longer than its width that the row
// did not hold before (rewriting a value unchanged writes nothing new). A row
// that a later part of the statement moves to another rowid or key is followed
// there, and what was noted in a row it deletes is dropped. Only the values are
// read; nothing runs on the connection while the statement does.
class WidthWatch {
public:
    WidthWatch(Database& database, const std::vector<TableRules>& rules);
    ~WidthWatch();
    WidthWatch(const WidthWatch&) = delete;
    WidthWatch& operator=(const WidthWatch&) = delete;

    // Once the statement has run: the first value noted that its row still
    // holds (a later part of the statement may have shortened or deleted it).
    std::optional<WidthViolation> violation() const;

private:
    struct Candidate {
        std::uint32_t table;
        std::uint32_t column;
        sqlite3_int64 rowid;
        std::uint32_t firstKey; // into keys_, for a WITHOUT ROWID table
        bool gone; // its row was deleted (here, where it takes no room of its own)
        std::size_t length; // 0 when the hook could not give the value
    };

    static void onWrite(void* self, sqlite3* db, int operation, const char* schema, const char* table,
                        sqlite3_int64 oldRowid, sqlite3_int64 newRowid);
    void check(int operation, const TableRules& table, sqlite3_int64 rowid);
    void follow(sqlite3* db, int operation, const TableRules& table, sqlite3_int64 oldRowid, sqlite3_int64 newRowid);
    std::string placeOf(const Candidate& candidate) const;
    std::optional<std::size_t> newTooLong(sqlite3* db, bool inserted, const WidthColumn& column);
    const TableRules* rulesOf(const char* schema, const char* table);
    std::optional<std::size_t> lengthNow(const Candidate& candidate) const;

    Database& database_;
    const std::vector<TableRules>& rules_;
    const char* lastSchema_ = nullptr;
    const char* lastTable_ = nullptr;
    const TableRules* lastRules_ = nullptr;
    std::vector<Candidate> candidates_;
    std::vector<sqlite3_value*> keys_;
    std::vector<std::size_t> notedIn_; // candidates noted per table, dropped ones included
    // Where the candidates' rows are (table, rowid or key), kept from the first
    // move or delete in a table with candidates on.
    std::unordered_map<std::string, std::vector<std::uint32_t>> places_;
    bool placing_ = false;
    int failure_ = SQLITE_OK;
    // What reads a noted value again, one statement per table and column.
    mutable std::map<std::pair<std::uint32_t, std::uint32_t>, StatementHandle> rereads_;
};

} // namespace ado::sqlite
