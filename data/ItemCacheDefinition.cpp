#include "ItemCacheDefinition.h"

#include "ItemTable.h"

#include <array>
#include <string>

namespace data {
namespace {

constexpr bool cachePositionsArePlaces()
{
    std::array<bool, kItemColumnCount> taken{};
    for (const ItemColumn& column : kItemTable) {
        if (column.cachePosition >= kItemColumnCount || taken[column.cachePosition])
            return false;
        taken[column.cachePosition] = true;
    }
    return true;
}
static_assert(cachePositionsArePlaces(), "every item column has a place of its own in the cache");

std::vector<ds::FieldDesc> cacheFieldDefs()
{
    std::vector<ds::FieldDesc> defs(kItemColumnCount);
    for (const ItemColumn& column : kItemTable) {
        ds::FieldDesc& def = defs[column.cachePosition];
        def.name = std::string(column.name);
        def.type = column.cacheType;
        def.size = column.cacheSize;
        // An 8-bit column keeps the user's ANSI code page (0).
        def.codePage = column.cacheType == ds::FieldType::String ? 0 : core::kCodePageUtf8;
    }
    return defs;
}

} // namespace

const std::vector<ds::FieldDesc>& itemCacheFieldDefs()
{
    static const std::vector<ds::FieldDesc> defs = cacheFieldDefs();
    return defs;
}

ds::DataPacket itemCacheStoredData()
{
    // Laid out as bytes, as the window's layout keeps it: a dataset checks them as it takes them.
    return ds::DataPacket{ds::PacketWriter(itemCacheFieldDefs()).finish().takeBytes()};
}

} // namespace data
