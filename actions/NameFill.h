#pragma once
#include "ItemWindow.h"

#include <string_view>

namespace actions {

inline constexpr std::string_view kNameFillCommand =
    "update bas_item_master set item_5=item_name,item_6=item_name,item_7=item_name,item_8=item_name";

// Rewrites item_5 to item_8 of every item in the database with the item's name.
// The command object stays with the window's owner until the window goes.
void nameFill(const ItemWindow& window);

} // namespace actions
