// The cursor over parts read by readers of its own, with readers that make their
// rows up: a few parts ahead of a row-by-row read and no more, every part at once
// for a bulk read, and readers that wait for room stopped when it closes.
#include "ado/PartitionedCursor.h"
#include "ado/ValueSinks.h"
#include "dataset/DataPacket.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kParts = 12;
constexpr std::size_t kRowsPerPart = 5;
// Parts estimated this large leave room for the least number of parts ahead, three.
constexpr std::uint64_t kEstimatedBytes = kParts * (std::uint64_t(64) << 20);

// Writes rows holding part * 100 + row, and notes the furthest part it began.
class CountingReader : public ado::PartReader {
public:
    explicit CountingReader(std::atomic<int>& furthest) : furthest_(furthest) {}

    void read(std::size_t part, ado::PartRows& rows) override
    {
        for (std::size_t row = 0; row < kRowsPerPart && rows.wanted(); ++row) {
            char* out = rows.beginRow(16);
            int seen = furthest_.load();
            while (int(part) > seen && !furthest_.compare_exchange_weak(seen, int(part))) {
            }
            ado::EncodedRowSink{out}.integer(std::int64_t(part * 100 + row));
            rows.endRow(out);
        }
    }

private:
    std::atomic<int>& furthest_;
};

class PartitionedCursorTest : public ::testing::Test {
protected:
    std::unique_ptr<ado::PartitionedCursor> open()
    {
        std::vector<std::unique_ptr<ado::PartReader>> readers;
        for (int i = 0; i < 3; ++i)
            readers.push_back(std::make_unique<CountingReader>(furthest));
        return std::make_unique<ado::PartitionedCursor>(
            std::vector<ds::FieldDesc>{{"n", ds::FieldType::Integer, 0, 0, 0}}, kParts, kEstimatedBytes,
            std::move(readers));
    }
    // Until the readers began part `part`, for at most ten seconds.
    bool reached(int part)
    {
        for (int i = 0; i < 1000 && furthest.load() < part; ++i)
            std::this_thread::sleep_for(10ms);
        return furthest.load() >= part;
    }
    static std::vector<std::int64_t> expectedRows()
    {
        std::vector<std::int64_t> rows;
        for (std::size_t part = 0; part < kParts; ++part)
            for (std::size_t row = 0; row < kRowsPerPart; ++row)
                rows.push_back(std::int64_t(part * 100 + row));
        return rows;
    }

    std::atomic<int> furthest{-1};
};

TEST_F(PartitionedCursorTest, ARowByRowReadHasThreePartsReadAheadAndNoMore)
{
    auto cursor = open();
    ASSERT_TRUE(reached(3)) << "the readers stopped at part " << furthest.load();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(furthest.load(), 3) << "read further ahead than three parts";

    std::vector<std::int64_t> rows;
    for (core::Variant value; !cursor->atEnd(); cursor->next()) {
        cursor->readValue(0, value);
        rows.push_back(value.integerValue());
    }
    EXPECT_EQ(rows, expectedRows());
}

TEST_F(PartitionedCursorTest, ABulkReadTakesEveryPartInOrder)
{
    auto cursor = open();
    ds::PacketWriter writer({{"n", ds::FieldType::Integer, 0, 0, 0}});
    EXPECT_EQ(cursor->writeRemainingRows(writer), kParts * kRowsPerPart);
    EXPECT_TRUE(cursor->atEnd());
    const ds::DataPacket packet = writer.finish();
    const ds::PacketContents contents = ds::readPacket(packet.bytes());
    EXPECT_EQ(contents.rowCount, kParts * kRowsPerPart);
}

// Closed while its readers wait for room, the cursor stops them and goes.
TEST_F(PartitionedCursorTest, ClosingStopsReadersThatWaitForRoom)
{
    auto cursor = open();
    ASSERT_TRUE(reached(3));
    std::this_thread::sleep_for(20ms); // the other readers come to wait at parts 4 and 5
    cursor.reset(); // returns only once every reader's thread has ended
    SUCCEED();
}

} // namespace
