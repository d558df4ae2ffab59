#pragma once
#include "ItemRow.h"

#include <cstddef>
#include <cstdint>

namespace gendb {

// The generated item at `index` (from 0) for `seed`: always the same for the same
// two numbers, whatever other items are generated. item_no is unique per index
// ("A0000001" for index 0); item_name is about half ASCII, half Traditional
// Chinese; item_1..item_8 are attributes with a few nulls, and about one item_7
// in 50 is a remark longer than 50 bytes.
ItemRow generateItem(std::size_t index, std::uint64_t seed);

// The same item written into `row`, reusing the storage it already holds.
void generateItemInto(std::size_t index, std::uint64_t seed, ItemRow& row);

} // namespace gendb
