/*
 * Sends each request to the generator of its shape; the form that returns an item fills a fresh
 * row through the in-place form, so both give the same item.
 */
#include "ItemGenerator.h"

#include "ItemGenerators.h"

namespace gendb {

void generateItemInto(std::size_t index, std::uint64_t seed, ItemRow& row, ItemShape shape)
{
    if (shape == ItemShape::ItemMaster)
        generateItemMasterItemInto(index, seed, row);
    else
        generateDefaultItemInto(index, seed, row);
}

ItemRow generateItem(std::size_t index, std::uint64_t seed, ItemShape shape)
{
    ItemRow row;
    generateItemInto(index, seed, row, shape);
    return row;
}

} // namespace gendb
