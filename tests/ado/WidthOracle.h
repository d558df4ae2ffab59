#pragma once
// What a write statement did to a database, told by SQLite itself: the rows of
// every table, and which values a statement left longer than their column's
// declared width where the row did not hold them before. The width tests hold
// the tool's check to it.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace adotest {

// A column held to a width, as the test that made the table declared it.
struct DeclaredWidth {
    std::string table;
    std::string column;
    std::uint32_t width;
};

// Every table's rows (with their rowid or key) and the schema, as text.
std::string databaseDump(const std::filesystem::path& file);

// The values in `after` that are longer than their width (SQLite's length())
// and that `before` did not hold in the same row and column: what a statement
// wrote and left. Rows are matched by `keyOf` (an SQL expression per table).
std::vector<std::string> gainedTooLong(const std::filesystem::path& before, const std::filesystem::path& after,
                                       const std::vector<DeclaredWidth>& widths,
                                       const std::map<std::string, std::string>& keyOf);

} // namespace adotest
