#pragma once
#include "dataset/DataPacket.h"
#include "dataset/FieldType.h"

#include <vector>

namespace data {

// The item cache's stored column definitions, as ItemTable.h gives them.
const std::vector<ds::FieldDesc>& itemCacheFieldDefs();

// The cache's stored data: a packet with the same columns and no rows, which
// the cache opens from when the window is created.
ds::DataPacket itemCacheStoredData();

} // namespace data
