#pragma once
#include "GenDbError.h"
#include "ItemGenerator.h"
#include "ItemRow.h"
#include "ItemShape.h"
#include "Overwrite.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace gendb {

// The most items generateItemDatabase makes at once.
inline constexpr std::size_t kMaxGeneratedRows = 100'000'000;

// The shape of the item table. Tests rename or drop columns to make faulty databases.
struct TableOptions {
    // The kind of items generateItemDatabase makes, and the column types when none are given.
    ItemShape shape = ItemShape::Default;
    std::string tableName = std::string(data::kItemTableName);
    // Empty: kItemColumns. Otherwise 1 to kItemColumns.size() names; row values are
    // taken by position and those past the last column are ignored.
    std::vector<std::string> columnNames;
    // Empty: each column's varchar(n) of the shape, as data/ItemTable.h gives them (for
    // ItemMaster item_no's with PRIMARY KEY). Otherwise one SQL type per column,
    // written into the CREATE TABLE as it is ("" for a column without a type).
    std::vector<std::string> declaredTypes;
};

// Makes row `index` in `row`, reusing what the row holds.
using RowMaker = std::function<void(std::size_t index, ItemRow& row)>;

// Told the rows written so far: every kRowsPerProgress rows, and once when all are.
using RowsWritten = std::function<void(std::size_t rows)>;
inline constexpr std::size_t kRowsPerProgress = 65536;

// Makes `file` a new SQLite database holding the item table with `rows`, all written in
// one transaction into a temporary file that then takes the file's place. An existing
// file is kept unless `overwrite` is Yes, and a failed write changes nothing.
void writeItemDatabase(const std::filesystem::path& file, const std::vector<ItemRow>& rows,
                       const TableOptions& options = {}, Overwrite overwrite = Overwrite::No);

// The same with `count` items made by generateItem(0 .. count-1, seed, options.shape).
// Refuses more than kMaxGeneratedRows items, and a file system without room for
// estimatedDatabaseBytes(count, options.shape), before it writes anything.
void generateItemDatabase(const std::filesystem::path& file, std::size_t count, std::uint64_t seed = 1,
                          Overwrite overwrite = Overwrite::No, const TableOptions& options = {},
                          const RowsWritten& progress = {});

// A little more than the bytes a generated database of `count` items takes on disk.
std::uint64_t estimatedDatabaseBytes(std::size_t count, ItemShape shape);

} // namespace gendb
