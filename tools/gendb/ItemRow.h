#pragma once
#include "data/ItemTable.h"

#include <array>
#include <optional>
#include <string>

namespace gendb {

// The columns of the item table, in the order the table is created with.
using data::kItemColumns;

// One item: a UTF-8 text or null for each column of kItemColumns, in that order.
struct ItemRow {
    std::array<std::optional<std::string>, data::kItemColumnCount> values;
};

} // namespace gendb
