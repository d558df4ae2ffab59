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
    std::vector<const char*> rowStarts;
    readPacket(packet.bytes.view(), &rowStarts);
    RecordStore store;
    EXPECT_DEATH(store.adopt(kColumns, std::move(packet.bytes), rowStarts), "invariant broken: packet.frozen\\(\\)");

    packet.bytes.freeze();
    readPacket(packet.bytes.view(), &rowStarts);
    store.adopt(kColumns, std::move(packet.bytes), rowStarts);
    std::vector<core::Variant> row;
    store.load(0, row);
    EXPECT_EQ(row[0], core::Variant::unicode("螺絲"));
    EXPECT_EQ(row[1], core::Variant::integer(7));
}

} // namespace
