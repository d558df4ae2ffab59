#pragma once
#include "ItemWindow.h"

namespace actions {

// Runs the item query and hands its whole result, columns and rows, to the
// item cache in one data packet, replacing whatever the cache held.
void bulkLoad(const ItemWindow& window);

} // namespace actions
