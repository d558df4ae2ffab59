#pragma once
// The item table, once: its columns in the table's order and what each is in the
// item cache and in a generated database. The item query (ItemQuery.h), the
// cache's stored definitions (ItemCacheDefinition.h) and the generator's CREATE
// TABLE are all made from it.
#include "dataset/FieldType.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string_view>

namespace data {

inline constexpr std::string_view kItemTableName = "bas_item_master";

struct ItemColumn {
    std::string_view name;
    // Where the cache keeps it: its place among the cache's columns, its type and
    // its size (0 for a text kept whole; String columns take the ANSI code page).
    std::size_t cachePosition;
    ds::FieldType cacheType;
    std::uint32_t cacheSize;
    // varchar(n) in a generated database of the default and of the item-master
    // shape; the item master declares its key column PRIMARY KEY.
    std::uint32_t defaultWidth;
    std::uint32_t itemMasterWidth;
    bool itemMasterKey;
};

// The cache keeps item_7 before item_6, as the only 8-bit column (50 bytes). The
// Unicode columns keep their whole text: a stored width would blank every value
// the row-by-row load copies into them.
inline constexpr ItemColumn kItemTable[] = {
    {"item_no", 0, ds::FieldType::WideString, 0, 20, 20, true},
    {"item_name", 1, ds::FieldType::WideString, 0, 100, 50, false},
    {"item_1", 2, ds::FieldType::WideString, 0, 255, 50, false},
    {"item_2", 3, ds::FieldType::WideString, 0, 255, 50, false},
    {"item_3", 4, ds::FieldType::WideString, 0, 255, 50, false},
    {"item_4", 5, ds::FieldType::WideString, 0, 255, 50, false},
    {"item_5", 6, ds::FieldType::WideString, 0, 255, 50, false},
    {"item_6", 8, ds::FieldType::WideString, 0, 255, 50, false},
    {"item_7", 7, ds::FieldType::String, 50, 255, 50, false},
    {"item_8", 9, ds::FieldType::WideString, 0, 255, 50, false},
};

inline constexpr std::size_t kItemColumnCount = std::size(kItemTable);

// The column names in the table's order: the row-by-row load copies them so.
inline constexpr std::array<std::string_view, kItemColumnCount> kItemColumns = [] {
    std::array<std::string_view, kItemColumnCount> names{};
    for (std::size_t i = 0; i < kItemColumnCount; ++i)
        names[i] = kItemTable[i].name;
    return names;
}();

} // namespace data
