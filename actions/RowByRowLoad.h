#pragma once
#include "ItemWindow.h"

namespace actions {

// Runs the item query and copies its ten columns into the item cache one row
// and one column at a time, each column found by name on both sides.
void rowByRowLoad(const ItemWindow& window);

} // namespace actions
