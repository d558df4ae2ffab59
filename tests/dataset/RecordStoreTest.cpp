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

// A row of every kind, its texts of `length` bytes (some past what a length of one byte holds).
std::vector<core::Variant> rowOf(std::size_t length, std::size_t i)
{
    const std::string text(length, char('a' + i % 26));
    std::vector<core::Variant> row = {core::Variant::unicode(text),
                                      core::Variant::ansi(text, 950),
                                      core::Variant::integer(std::int64_t(i) * -7),
                                      core::Variant::floating(i / 4.0),
                                      core::Variant::boolean(i % 2 != 0),
                                      core::Variant::dateTime({std::int64_t(i)}),
                                      core::Variant::bytes(text),
                                      core::Variant()};
    if (i % 5 == 0)
        row[i % 7] = core::Variant(); // a null in each column in turn
    return row;
}

const std::vector<FieldDesc> kEveryKind = {
    {"w", FieldType::WideString}, {"s", FieldType::String, 0, 0, 950}, {"i", FieldType::Integer},
    {"f", FieldType::Float},      {"b", FieldType::Boolean},           {"d", FieldType::DateTime},
    {"x", FieldType::Blob},       {"n", FieldType::Integer},
};

// Rows of every size one after another fill the blocks to their ends: each row is
// whole where it was stored, also the ones that no longer fit the block before.
TEST(RecordStore, RowsOfEverySizeReadBackAsStoredAcrossTheBlocksEnds)
{
    RecordStore store;
    store.reset(kEveryKind);
    std::vector<std::vector<core::Variant>> stored;
    for (std::size_t i = 0; i < 3000; ++i) {
        const std::size_t length = i % 7 == 3 ? 4000 + i : (i * 37) % 300;
        stored.push_back(rowOf(length, i));
        store.insertEmpty(i);
        store.store(i, stored.back());
    }
    // A row rewritten goes to the newest block, the others stay.
    stored[10] = rowOf(129, 11);
    store.store(10, stored[10]);
    ASSERT_EQ(store.rowCount(), stored.size());
    std::vector<core::Variant> row;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        store.load(i, row);
        ASSERT_EQ(row, stored[i]) << "row " << i;
    }
}

// A value of another kind than its column's is refused, with the row as it was
// and room for the next row as before, wherever in the row it stands.
TEST(RecordStore, AValueOfAnotherKindIsRefusedAndLeavesTheRowAsItWas)
{
    RecordStore store;
    store.reset(kEveryKind);
    const std::vector<core::Variant> first = rowOf(20, 1);
    store.insertEmpty(0);
    store.store(0, first);
    for (std::size_t column = 0; column < kEveryKind.size(); ++column) {
        std::vector<core::Variant> wrong = rowOf(20, 2);
        wrong[column] = column == 0 ? core::Variant::integer(1) : core::Variant::unicode("x");
        EXPECT_THROW(store.store(0, wrong), EDatabaseError) << kEveryKind[column].name;
        std::vector<core::Variant> row;
        store.load(0, row);
        EXPECT_EQ(row, first) << kEveryKind[column].name;
    }
    const std::vector<core::Variant> second = rowOf(30, 3);
    store.insertEmpty(1);
    store.store(1, second);
    std::vector<core::Variant> row;
    store.load(1, row);
    EXPECT_EQ(row, second);
    store.load(0, row);
    EXPECT_EQ(row, first);
}

// A row whose last value, a null, would take the first byte past the block goes
// whole into the next block; the rows after it too.
TEST(RecordStore, ARowThatFillsTheBlockToTheLastByteButOneGoesToTheNext)
{
    const std::vector<FieldDesc> columns
        = {{"t", FieldType::WideString}, {"i", FieldType::Integer}, {"n", FieldType::WideString}};
    const auto rowOfText = [](std::size_t length, std::size_t i) {
        return std::vector<core::Variant>{core::Variant::unicode(std::string(length, char('a' + i % 26))),
                                          core::Variant::integer(std::int64_t(i)), core::Variant()};
    };
    // The first block holds 16 KiB: 147 rows of 111 bytes leave 67, which the next
    // row's text (58) and number (9) take, without room for its null.
    RecordStore store;
    store.reset(columns);
    std::vector<std::vector<core::Variant>> stored;
    for (std::size_t i = 0; i < 400; ++i) {
        stored.push_back(rowOfText(i == 147 ? 57 : 100, i));
        store.insertEmpty(i);
        store.store(i, stored.back());
    }
    std::vector<core::Variant> row;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        store.load(i, row);
        ASSERT_EQ(row, stored[i]) << "row " << i;
    }
    EXPECT_EQ(store.encodedRow(147).size(), 68u);
}

// Rows of numbers alone: 910 rows of 18 bytes leave 4 of the first block, too few
// for the next row's first number.
TEST(RecordStore, ARowOfNumbersThatDoesNotFitTheBlocksLastBytesGoesToTheNext)
{
    RecordStore store;
    store.reset({{"a", FieldType::Integer}, {"b", FieldType::DateTime}});
    for (std::size_t i = 0; i < 1000; ++i) {
        store.insertEmpty(i);
        store.store(i, {core::Variant::integer(std::int64_t(i)), core::Variant::dateTime({std::int64_t(i) * 3})});
    }
    std::vector<core::Variant> row;
    for (std::size_t i = 0; i < 1000; ++i) {
        store.load(i, row);
        ASSERT_EQ(row[0], core::Variant::integer(std::int64_t(i))) << "row " << i;
        ASSERT_EQ(row[1], core::Variant::dateTime({std::int64_t(i) * 3})) << "row " << i;
    }
}

} // namespace
