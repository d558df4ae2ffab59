// The cursor over parts read by readers of its own, with readers that make their
// rows up: a few parts ahead of a row-by-row read and no more, every part at once
// for a bulk read, and readers that wait for room stopped when it closes.
#include "ado/OleException.h"
#include "ado/PartitionedCursor.h"
#include "ado/ValueSinks.h"
#include "dataset/DataPacket.h"
#include "dataset/PagePool.h"
#include "dataset/RowDecoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <chrono>
#include <thread>

namespace {

using namespace std::chrono_literals;

constexpr std::size_t kParts = 12;
constexpr std::size_t kRowsPerPart = 5;
// Parts estimated this large leave room for the least number of parts ahead, three.
constexpr std::uint64_t kEstimatedBytes = kParts * (std::uint64_t(64) << 20);

// Writes rows holding part * 100 + row, and notes the furthest part it began.
// The value of row 3 of part 1 does not read.
class CountingReader : public ado::PartReader {
public:
    CountingReader(std::atomic<int>& furthest, std::atomic<int>& finished) : furthest_(furthest), finished_(finished)
    {
    }

    void read(std::size_t part, ado::PartRows& rows) override
    {
        for (std::size_t row = 0; row < kRowsPerPart && rows.wanted(); ++row) {
            char* out = rows.beginRow(16);
            int seen = furthest_.load();
            while (int(part) > seen && !furthest_.compare_exchange_weak(seen, int(part))) {
            }
            if (part == 1 && row == 3) {
                rows.valueFailed(0, std::make_exception_ptr(ado::EOleException(ado::ErrorKind::ValueWrong, "part 1, row 3 does not read")));
                ado::EncodedRowSink{out}.null();
            } else {
                ado::EncodedRowSink{out}.integer(std::int64_t(part * 100 + row));
            }
            rows.endRow(out);
        }
    }
    void finished() noexcept override { ++finished_; }

private:
    std::atomic<int>& furthest_;
    std::atomic<int>& finished_;
};

class PartitionedCursorTest : public ::testing::Test {
protected:
    std::unique_ptr<ado::PartitionedCursor> open()
    {
        std::vector<std::unique_ptr<ado::PartReader>> readers;
        for (int i = 0; i < kReaders; ++i)
            readers.push_back(std::make_unique<CountingReader>(furthest, finished));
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
                if (part != 1 || row != 3)
                    rows.push_back(std::int64_t(part * 100 + row));
        return rows;
    }

    std::atomic<int> furthest{-1};
    std::atomic<int> finished{0};
    static constexpr int kReaders = 3;
};

TEST_F(PartitionedCursorTest, ARowByRowReadHasThreePartsReadAheadAndNoMore)
{
    auto cursor = open();
    ASSERT_TRUE(reached(3)) << "the readers stopped at part " << furthest.load();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(furthest.load(), 3) << "read further ahead than three parts";

    // Each value as it comes; the one that did not read fails where it is read, in both ways.
    std::vector<std::int64_t> rows;
    for (core::Variant value; !cursor->atEnd(); cursor->next()) {
        try {
            cursor->readValue(0, value);
            rows.push_back(value.integerValue());
        } catch (const ado::EOleException& error) {
            EXPECT_STREQ(error.what(), "part 1, row 3 does not read");
            ds::PacketWriter writer({{"n", ds::FieldType::Integer, 0, 0, 0}});
            EXPECT_THROW(cursor->writeRow(writer), ado::EOleException);
        }
    }
    EXPECT_EQ(rows, expectedRows());
    core::Variant value;
    EXPECT_THROW(cursor->readValue(0, value), ado::EOleException) << "there is no current row";
    cursor->next(); // past the end: nothing happens
    EXPECT_TRUE(cursor->atEnd());
    EXPECT_THROW(cursor->readValue(0, value), ado::EOleException);
}

TEST_F(PartitionedCursorTest, ABulkReadTakesEveryPartInOrder)
{
    auto cursor = open();
    for (int i = 0; i < int(kRowsPerPart) + 4; ++i)
        cursor->next(); // past the value that did not read
    ds::PacketWriter writer({{"n", ds::FieldType::Integer, 0, 0, 0}});
    EXPECT_EQ(cursor->writeRemainingRows(writer), kParts * kRowsPerPart - kRowsPerPart - 4);
    EXPECT_TRUE(cursor->atEnd());
    const ds::DataPacket packet = writer.finish();
    const ds::PacketContents contents = ds::readPacket(packet.bytes());
    EXPECT_EQ(contents.rowCount, kParts * kRowsPerPart - kRowsPerPart - 4);
}

// A bulk read from the row whose value did not read fails with it.
TEST_F(PartitionedCursorTest, ABulkReadFromAValueThatDidNotReadFails)
{
    auto cursor = open();
    for (int i = 0; i < int(kRowsPerPart) + 3; ++i)
        cursor->next();
    ds::PacketWriter writer({{"n", ds::FieldType::Integer, 0, 0, 0}});
    EXPECT_THROW(cursor->writeRemainingRows(writer), ado::EOleException);
}

// Reading all ahead ends every reader's read before it returns.
TEST_F(PartitionedCursorTest, ReadingAllAheadEndsEveryReader)
{
    auto cursor = open();
    cursor->readAllAhead();
    EXPECT_EQ(finished.load(), kReaders);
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

// One row in part 0, one in part 1, none after; held at the start of each part from
// part `held` on until let go. Part 1 ends, when `refilled`, once pages are ready again.
class HeldReader : public ado::PartReader {
public:
    HeldReader(std::size_t held, std::atomic<int>& holding, std::atomic<bool>& go, bool refilled)
        : held_(held), refilled_(refilled), holding_(holding), go_(go)
    {
    }

    void read(std::size_t part, ado::PartRows& rows) override
    {
        if (part >= held_ && !go_.load()) {
            ++holding_;
            for (int i = 0; i < 1000 && !go_.load(); ++i)
                std::this_thread::sleep_for(10ms);
        }
        if (part < 2) {
            char* out = rows.beginRow(16);
            ado::EncodedRowSink{out}.integer(std::int64_t(part));
            rows.endRow(out);
        }
        if (part == 1 && refilled_)
            for (int i = 0; i < 1000 && ds::pages::preparedBytes() == 0; ++i)
                std::this_thread::sleep_for(1ms);
    }

private:
    const std::size_t held_;
    const bool refilled_;
    std::atomic<int>& holding_;
    std::atomic<bool>& go_;
};

// The pages made ready while a bulk read of `parts` parts waits with its readers
// held from part `held` on.
std::size_t readyWhileHeldAt(std::size_t held, int readerCount = 1, std::size_t parts = 3)
{
    std::atomic<int> holding = 0;
    std::atomic<bool> go = false;
    std::vector<std::unique_ptr<ado::PartReader>> readers;
    for (int i = 0; i < readerCount; ++i)
        readers.push_back(std::make_unique<HeldReader>(held, holding, go, readerCount == 1));
    ado::PartitionedCursor cursor({{"n", ds::FieldType::Integer, 0, 0, 0}}, parts, 0, std::move(readers));
    std::size_t ready = 0;
    std::thread letGo([&] {
        for (int i = 0; i < 1000 && holding.load() < readerCount; ++i)
            std::this_thread::sleep_for(10ms);
        for (int i = 0; i < 100 && ds::pages::preparedBytes() < (std::size_t(1) << 20); ++i)
            std::this_thread::sleep_for(10ms);
        ready = ds::pages::preparedBytes();
        go = true;
    });
    ds::PacketWriter writer({{"n", ds::FieldType::Integer, 0, 0, 0}});
    EXPECT_EQ(cursor.writeRemainingRows(writer), 2u);
    letGo.join();
    EXPECT_EQ(ds::pages::preparedBytes(), 0u) << "left ready once the read is over";
    return ready;
}

// While a bulk read waits for parts its sole reader has still to read, its thread
// makes fresh pages ready for the reader's next block, one block's worth;
// none once the last part is being read, as they might not be written by the end,
// nor for several readers; none are left after it.
TEST(PartitionedCursorPages, ABulkReadMakesPagesReadyWhilePartsAreLeftToTake)
{
    // Pages given back and kept are resident already, and none are made ready beside them.
    if (ds::pages::keptBytes() != 0)
        GTEST_SKIP() << "earlier tests in this process left pages kept";
    EXPECT_EQ(readyWhileHeldAt(1), std::size_t(1) << 20);
}

TEST(PartitionedCursorPages, NoPagesAreMadeReadyOnceTheLastPartIsTaken)
{
    EXPECT_EQ(readyWhileHeldAt(2), 0u);
}

TEST(PartitionedCursorPages, NoPagesAreMadeReadyForSeveralReaders)
{
    EXPECT_EQ(readyWhileHeldAt(1, 2, 4), 0u);
}

// Parts far longer than a batch of rows handed on: rows part * 100000 + row, and
// the value of row `failedRow` of part 1 (when given) does not read.
constexpr std::size_t kLongParts = 4;
constexpr std::size_t kLongPartRows = 10000;

class LongPartReader : public ado::PartReader {
public:
    explicit LongPartReader(std::optional<std::size_t> failedRow) : failedRow_(failedRow) {}

    void read(std::size_t part, ado::PartRows& rows) override
    {
        for (std::size_t row = 0; row < kLongPartRows && rows.wanted(); ++row) {
            char* out = rows.beginRow(16);
            if (part == 1 && row == failedRow_) {
                rows.valueFailed(0, std::make_exception_ptr(ado::EOleException(ado::ErrorKind::ValueWrong, "far into part 1")));
                ado::EncodedRowSink{out}.null();
            } else {
                ado::EncodedRowSink{out}.integer(std::int64_t(part * 100000 + row));
            }
            rows.endRow(out);
        }
    }

private:
    const std::optional<std::size_t> failedRow_;
};

std::unique_ptr<ado::PartitionedCursor> openLongParts(std::optional<std::size_t> failedRow)
{
    std::vector<std::unique_ptr<ado::PartReader>> readers;
    for (int i = 0; i < 3; ++i)
        readers.push_back(std::make_unique<LongPartReader>(failedRow));
    return std::make_unique<ado::PartitionedCursor>(std::vector<ds::FieldDesc>{{"n", ds::FieldType::Integer, 0, 0, 0}},
                                                    kLongParts, 0, std::move(readers));
}

// Rows taken one by one and then in bulk, in batches of both sizes, come whole and in order.
TEST(PartitionedCursorLongParts, ABulkReadAfterRowsReadOneByOneGivesEveryRowInOrder)
{
    auto cursor = openLongParts(std::nullopt);
    constexpr std::size_t kTaken = 300;
    for (std::size_t i = 0; i < kTaken; ++i)
        cursor->next();
    const std::vector<ds::FieldDesc> columns{{"n", ds::FieldType::Integer, 0, 0, 0}};
    ds::PacketWriter writer(columns);
    ASSERT_EQ(cursor->writeRemainingRows(writer), kLongParts * kLongPartRows - kTaken);
    const ds::DataPacket packet = writer.finish();
    std::vector<const char*> starts;
    ds::readPacket(packet.bytes(), &starts);
    ASSERT_EQ(starts.size(), kLongParts * kLongPartRows - kTaken);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::size_t row = i + kTaken;
        const char* at = starts[i];
        core::Variant value;
        ds::rowcodec::decodeNextValue(at, columns[0], value);
        if (value.integerValue() != std::int64_t(row / kLongPartRows * 100000 + row % kLongPartRows))
            ++wrong;
    }
    EXPECT_EQ(wrong, 0u);
}

// A value that did not read, many batches into a part, fails the bulk read.
TEST(PartitionedCursorLongParts, ABulkReadFailsAtAValueFarIntoAPart)
{
    auto cursor = openLongParts(9000);
    ds::PacketWriter writer({{"n", ds::FieldType::Integer, 0, 0, 0}});
    EXPECT_THROW(cursor->writeRemainingRows(writer), ado::EOleException);
}

} // namespace
