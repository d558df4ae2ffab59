// What is made from the one definition of the item table: the item query, the
// cache's stored definitions and its stored empty data, as they have always been.
#include "data/ItemCacheDefinition.h"
#include "data/ItemQuery.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string fileBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in) << path;
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(ItemTable, TheQueryReadsEveryColumnInTheTablesOrder)
{
    EXPECT_EQ(data::kItemQuery,
              "select item_no,item_name,item_1,item_2,item_3,item_4,item_5,item_6,item_7,item_8 from bas_item_master");
}

TEST(ItemTable, TheCacheKeepsItem7BeforeItem6AsItsOnlyEightBitColumn)
{
    const ds::FieldDesc wide{"", ds::FieldType::WideString, 0, 0, core::kCodePageUtf8};
    std::vector<ds::FieldDesc> expected;
    for (const char* name : {"item_no", "item_name", "item_1", "item_2", "item_3", "item_4", "item_5"})
        expected.push_back({name, wide.type, wide.size, wide.attributes, wide.codePage});
    expected.push_back({"item_7", ds::FieldType::String, 50, 0, 0});
    for (const char* name : {"item_6", "item_8"})
        expected.push_back({name, wide.type, wide.size, wide.attributes, wide.codePage});

    EXPECT_EQ(data::itemCacheFieldDefs(), expected);
}

TEST(ItemTable, TheStoredEmptyDataIsTheStoredPacketByteForByte)
{
    // The fuzzer's seed of the stored data was written from the window's layout as it has always kept it.
    EXPECT_EQ(std::string(data::itemCacheStoredData().bytes()), fileBytes(ITEMLOAD_STORED_EMPTY_PACKET));
}

} // namespace
