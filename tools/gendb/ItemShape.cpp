/*
 * Turns a shape into its command-line spelling and back; the lookup compares shapeName's own
 * results exactly, case included.
 */
#include "ItemShape.h"

namespace gendb {

std::string_view shapeName(ItemShape shape)
{
    return shape == ItemShape::ItemMaster ? "item-master" : "default";
}

std::optional<ItemShape> shapeNamed(std::string_view name)
{
    for (ItemShape shape : kItemShapes)
        if (shapeName(shape) == name)
            return shape;
    return std::nullopt;
}

} // namespace gendb
