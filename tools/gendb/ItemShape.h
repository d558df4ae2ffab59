#pragma once
#include <optional>
#include <string_view>

namespace gendb {

// The kind of data an item table is made with.
//   Default:    varchar(20)/varchar(100)/varchar(255) columns, about half of the names in
//               Traditional Chinese, short values (about 87 bytes a row).
//   ItemMaster: declared as a real item master declares it (item_no varchar(20) primary
//               key, the others varchar(50)), mostly Traditional Chinese with ASCII mixed
//               in and longer descriptive values (about 146 bytes a row); every value fits
//               its column's width in characters, many exceed it in bytes.
enum class ItemShape { Default, ItemMaster };

inline constexpr ItemShape kItemShapes[] = {ItemShape::Default, ItemShape::ItemMaster};

// "default" or "item-master", as the command lines spell them.
std::string_view shapeName(ItemShape shape);
std::optional<ItemShape> shapeNamed(std::string_view name);

} // namespace gendb
