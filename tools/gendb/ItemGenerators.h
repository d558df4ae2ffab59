#pragma once
// One generator per item shape; ItemGenerator.h chooses among them.
#include "ItemRow.h"

#include <cstddef>
#include <cstdint>

namespace gendb {

void generateDefaultItemInto(std::size_t index, std::uint64_t seed, ItemRow& row);
void generateItemMasterItemInto(std::size_t index, std::uint64_t seed, ItemRow& row);

} // namespace gendb
