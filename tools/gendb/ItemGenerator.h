#pragma once
#include "ItemRow.h"
#include "ItemShape.h"

#include <cstddef>
#include <cstdint>

namespace gendb {

// The generated item at `index` (from 0) for `seed` in `shape`: always the same for
// the same three, whatever other items are generated. item_no is unique per index.
// Default: item_no "A0000001" for index 0; item_name about half ASCII, half
// Traditional Chinese; item_1..item_8 attributes with a few nulls, and about one
// item_7 in 50 a remark longer than 50 bytes.
// ItemMaster: item_no "FA00000001" (two letters, eight digits); texts mostly Traditional
// Chinese, each at most 50 characters; a few nulls and empty texts, and about one
// item_7 in 3 a remark longer than 50 bytes.
ItemRow generateItem(std::size_t index, std::uint64_t seed, ItemShape shape = ItemShape::Default);

// The same item written into `row`, reusing the storage it already holds.
void generateItemInto(std::size_t index, std::uint64_t seed, ItemRow& row, ItemShape shape = ItemShape::Default);

} // namespace gendb
