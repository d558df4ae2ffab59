#pragma once
#include "ItemWindow.h"

#include <memory>

namespace ado { class TADOQuery; }

namespace actions {

// A new query owned by the window, on its connection, opened on the item
// query's first row. If opening fails the query is released before the error leaves.
std::unique_ptr<ado::TADOQuery> openItemQuery(const ItemWindow& window);

} // namespace actions
