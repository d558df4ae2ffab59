/*
 * Reads a SQLite table back into plain vectors so that tests can compare it with the items they
 * wrote. readTable fetches the column declarations first and the rows second, and throws on a
 * value that is not stored as text or null. rowsOf brings items into the same row type, and
 * fileNames lists a folder for checks on leftovers.
 */
#pragma once
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace gendbtest {

using Row = std::vector<std::optional<std::string>>;

struct Column {
    std::string name;
    std::string declaredType;
    // Defaulted, so expected columns can leave it out unless they are part of the key.
    bool primaryKey = false;
    friend bool operator==(const Column&, const Column&) = default;
};

struct TableContents {
    std::vector<Column> columns;
    std::vector<Row> rows; // in insertion order
};

// Reads a whole table back through the engine itself, opened read-only.
inline TableContents readTable(const std::filesystem::path& file, const std::string& table = "bas_item_master")
{
    struct CloseDb { void operator()(sqlite3* db) const { sqlite3_close(db); } };
    struct Finalize { void operator()(sqlite3_stmt* s) const { sqlite3_finalize(s); } };

    sqlite3* rawDb = nullptr;
    // Without the create flag a missing file is an error and not a new, empty database.
    const int rc = sqlite3_open_v2(file.c_str(), &rawDb, SQLITE_OPEN_READONLY, nullptr);
    // Owned before the result is checked, because SQLite usually hands out a handle even when
    // opening fails, and that one must be closed too.
    std::unique_ptr<sqlite3, CloseDb> db(rawDb);
    if (rc != SQLITE_OK)
        throw std::runtime_error("cannot open " + file.string());

    auto query = [&](const std::string& sql, auto&& onRow) {
        sqlite3_stmt* raw = nullptr;
        if (sqlite3_prepare_v2(db.get(), sql.c_str(), -1, &raw, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db.get()));
        // The statement ends with each query, before db closes; sqlite3_close refuses while a
        // statement is still open.
        std::unique_ptr<sqlite3_stmt, Finalize> statement(raw);
        while (sqlite3_step(raw) == SQLITE_ROW)
            onRow(raw);
    };
    auto text = [](sqlite3_stmt* s, int column) -> std::optional<std::string> {
        // The type is asked first, since reading a number as text would convert it and hide how it
        // was stored.
        switch (sqlite3_column_type(s, column)) {
        case SQLITE_NULL: return std::nullopt;
        case SQLITE_TEXT: break;
        default: throw std::runtime_error("a value not stored as text");
        }
        // The text is fetched before its length, so the byte count is that of the UTF-8 form.
        const auto* data = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
        return std::string(data, std::size_t(sqlite3_column_bytes(s, column)));
    };

    std::string quoted = "\"";
    // Doubles inner quotes: item "master" becomes "item ""master""".
    for (char c : table)
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    quoted += '"';

    TableContents contents;
    query("PRAGMA table_info(" + quoted + ")",
          [&](sqlite3_stmt* s) {
              // table_info gives the name in column 1, the type in 2 and the position in the
              // primary key in 5, where 0 means not part of it.
              contents.columns.push_back({*text(s, 1), text(s, 2).value_or(""), sqlite3_column_int(s, 5) != 0});
          });
    query("SELECT * FROM " + quoted + " ORDER BY rowid", [&](sqlite3_stmt* s) {
        Row row;
        for (int c = 0; c < sqlite3_column_count(s); ++c)
            row.push_back(text(s, c));
        contents.rows.push_back(std::move(row));
    });
    return contents;
}

// Items as their rows read back, limited to the first `columns` values.
template <typename Items>
std::vector<Row> rowsOf(const Items& items, std::size_t columns = 10)
{
    // columns must not exceed the number of values in an item, as the end iterator is not checked.
    std::vector<Row> rows;
    for (const auto& item : items)
        rows.emplace_back(item.values.begin(), item.values.begin() + std::ptrdiff_t(columns));
    return rows;
}

// Names of the files in a folder, to see that nothing was left behind.
inline std::vector<std::string> fileNames(const std::filesystem::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory order is unspecified, so the names are sorted to make comparisons stable.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace gendbtest
