#pragma once
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace gendb {

// The columns of the item table, in the order the table is created with.
inline constexpr std::array<std::string_view, 10> kItemColumns = {
    "item_no", "item_name", "item_1", "item_2", "item_3",
    "item_4",  "item_5",    "item_6", "item_7", "item_8",
};

// One item: a UTF-8 text or null for each column of kItemColumns, in that order.
struct ItemRow {
    std::array<std::optional<std::string>, 10> values;
};

} // namespace gendb
