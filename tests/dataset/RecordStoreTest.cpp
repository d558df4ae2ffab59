#include "DataSetTestSupport.h"

#include "dataset/RecordStore.h"

#include <gtest/gtest.h>

namespace {

using namespace ds;

const std::vector<FieldDesc> kColumns = {{"name", FieldType::WideString}, {"n", FieldType::Integer}};

// An adopted packet's rows are found through pointers into its bytes: a store
// takes over only bytes that can no longer move.
TEST(RecordStoreDeathTest, AdoptsOnlyAFrozenPacket)
{
    DataPacket packet = dstest::packetOf(kColumns, {{core::Variant::unicode("螺絲"), core::Variant::integer(7)}});
    ByteBuffer bytes = packet.takeBytes();
    std::vector<const char*> rowStarts;
    readPacket(bytes.view(), &rowStarts);
    RecordStore store;
    const auto blocksOf = [](ByteBuffer& buffer) {
        std::vector<ByteBuffer> blocks;
        blocks.push_back(std::move(buffer));
        return blocks;
    };
    EXPECT_DEATH(store.adopt(kColumns, blocksOf(bytes), rowStarts), "invariant broken: block.frozen\\(\\)");

    bytes.freeze();
    readPacket(bytes.view(), &rowStarts);
    store.adopt(kColumns, blocksOf(bytes), rowStarts);
    std::vector<core::Variant> row;
    store.load(0, row);
    EXPECT_EQ(row[0], core::Variant::unicode("螺絲"));
    EXPECT_EQ(row[1], core::Variant::integer(7));
}

} // namespace
