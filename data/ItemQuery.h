/*
 * Builds the item query's text at compile time from the item table, so a column added there
 * reaches the statement by itself. One function counts the characters, and an array of exactly
 * that size is then filled in the same order, with no terminating null.
 */
#pragma once
#include "ItemTable.h"

#include <array>
#include <cstddef>
#include <string_view>

namespace data {

namespace detail {

inline constexpr std::string_view kSelect = "select ";
inline constexpr std::string_view kFrom = " from ";

constexpr std::size_t itemQueryLength()
{
    // The commas are one fewer than the columns: 7 + 6 + 15 + 9, and 64 for the names, make 101.
    std::size_t length = kSelect.size() + kFrom.size() + kItemTableName.size() + kItemColumnCount - 1;
    for (const ItemColumn& column : kItemTable)
        length += column.name.size();
    return length;
}

inline constexpr std::array<char, itemQueryLength()> kItemQueryText = [] {
    std::array<char, itemQueryLength()> text{};
    std::size_t at = 0;
    const auto append = [&](std::string_view part) {
        for (char c : part)
            text[at++] = c;
    };
    append(kSelect);
    for (std::size_t i = 0; i < kItemColumnCount; ++i) {
        if (i != 0)
            append(",");
        append(kItemTable[i].name);
    }
    append(kFrom);
    append(kItemTableName);
    return text;
}();

} // namespace detail

// The one statement both loads run: every column in the table's order, no
// condition, no ordering.
inline constexpr std::string_view kItemQuery{detail::kItemQueryText.data(), detail::kItemQueryText.size()};

} // namespace data
