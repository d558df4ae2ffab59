#pragma once
#include <array>
#include <string_view>

namespace data {

// The one statement both loads run: no condition, no ordering.
inline constexpr std::string_view kItemQuery =
    "select item_no,item_name,item_1,item_2,item_3,item_4,item_5,item_6,item_7,item_8 from bas_item_master";

// The columns the row-by-row load copies, in the order it copies them.
inline constexpr std::array<std::string_view, 10> kItemColumns = {
    "item_no", "item_name", "item_1", "item_2", "item_3", "item_4", "item_5", "item_6", "item_7", "item_8",
};

} // namespace data
