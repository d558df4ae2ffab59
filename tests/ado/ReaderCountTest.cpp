// How many readers a read in parts gets: the connection string's Readers from 1 to
// 64, else the provider's choice from the table's size and the processors at hand.
#include "ado/ConnectionString.h"
#include "ado/OleException.h"
#include "ado/ReaderCount.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <sched.h>

namespace {

TEST(ReaderCount, ReadersIsTakenFromOneToSixtyFour)
{
    EXPECT_EQ(ado::readersSetting(ado::ConnectionString::parse("Readers=64")), 64u);
    EXPECT_EQ(ado::readersSetting(ado::ConnectionString::parse("Readers=1")), 1u);
    EXPECT_FALSE(ado::readersSetting(ado::ConnectionString::parse("Data Source=x")));
    EXPECT_THROW(ado::readersSetting(ado::ConnectionString::parse("Readers=65")), ado::EOleException);
}

// One processor gets no readers, however large the table, unless a server does the
// readers' work; more get at least two.
TEST(ReaderCount, OneProcessorReadsWithoutReaders)
{
    cpu_set_t all;
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2)
        GTEST_SKIP() << "this machine lets the test use one processor only";
    const std::uint64_t large = std::uint64_t(1) << 30;
    EXPECT_GE(ado::defaultReaders(large, ado::kFileReaderCost), 2u);
    EXPECT_LE(ado::defaultReaders(large, ado::kFileReaderCost), ado::usableProcessors());
    EXPECT_EQ(ado::defaultReaders(ado::kFileReaderCost.leastBytes, ado::kFileReaderCost), 2u) << "two at least";
    EXPECT_EQ(ado::defaultReaders(ado::kFileReaderCost.leastBytes - 1, ado::kFileReaderCost), 0u);

    cpu_set_t one;
    CPU_ZERO(&one);
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &one);
            break;
        }
    ASSERT_EQ(::sched_setaffinity(0, sizeof one, &one), 0);
    const std::size_t alone = ado::defaultReaders(large, ado::kFileReaderCost);
    constexpr ado::ReaderCost streamed{ado::kServerReaderCost.leastBytes, ado::kServerReaderCost.bytesPerReader, 4};
    const std::size_t streaming = ado::defaultReaders(large, streamed);
    const std::size_t streamingFew = ado::defaultReaders(streamed.leastBytes, streamed);
    const std::size_t streamingSmall = ado::defaultReaders(streamed.leastBytes - 1, streamed);
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(alone, 0u);
    EXPECT_EQ(streaming, 4u) << "as many as the server needs, however few processors";
    EXPECT_EQ(streamingFew, 2u) << "no more than pay off";
    EXPECT_EQ(streamingSmall, 0u);
    EXPECT_GE(ado::defaultReaders(large, streamed), std::min(ado::usableProcessors(), ado::kMaxReaders))
        << "all the processors where they are more";
}

} // namespace
