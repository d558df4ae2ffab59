/*
 * Exercises the page pool through take, grow, shrink and give, and through ByteBuffer, comparing
 * addresses, sizes and the kernel's own count of resident pages. Each range goes back with the use
 * it was taken for, since the pool keeps packets and blocks apart. The pool is shared by the whole
 * process, so what one test gives back can change what the next one finds; tests that need pages
 * made ready skip themselves in that case. Residency is read with mincore and from /proc, which
 * ties these tests to Linux.
 */
#include "dataset/PagePool.h"
#include "dataset/ByteBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace ds;

constexpr std::size_t kMiB = std::size_t(1) << 20;

TEST(PagePool, PagesGivenBackAreReusedByTheNextBufferOfTheSameUse)
{
    pages::Range packet = pages::take(8 * kMiB, pages::Use::Growing);
    std::memset(packet.data, 7, packet.size);
    char* const first = packet.data;
    pages::give(packet, pages::Use::Growing);

    // Taken while the 8 MiB range lies unused in the pool, the moment at which a block could
    // wrongly be cut from it.
    const pages::Range block = pages::take(kMiB, pages::Use::Blocks);
    EXPECT_NE(block.data, first) << "blocks do not carve a packet's pages";
    // Asks for 2 MiB and gets the 8 MiB range whole, so the size asked for is a minimum and
    // callers must go by the range's own size.
    const pages::Range again = pages::take(2 * kMiB, pages::Use::Growing);
    EXPECT_EQ(again.data, first);
    EXPECT_GE(again.size, 8 * kMiB) << "a growing buffer takes the whole range";
    pages::give(again, pages::Use::Growing);
    pages::give(block, pages::Use::Blocks);
}

TEST(PagePool, AShrunkBufferKeepsItsBytesAndItsTailJoinsItAgainOnceGivenBack)
{
    pages::Range range = pages::take(4 * kMiB, pages::Use::Growing);
    std::memset(range.data, 'x', range.size);
    pages::grow(range, 16 * kMiB);
    EXPECT_EQ(range.data[4 * kMiB - 1], 'x');
    // One byte over 1 MiB keeps a whole further page, hence 1 MiB + 4096 with pages of 4096 bytes.
    pages::shrink(range, kMiB + 1, pages::Use::Growing);
    EXPECT_EQ(range.size, kMiB + 4096);
    EXPECT_EQ(range.data[kMiB], 'x');
    // Read after grow and shrink, so the test does not demand that growing leaves the range in
    // place.
    char* const start = range.data;
    pages::give(range, pages::Use::Growing);

    const pages::Range whole = pages::take(kMiB, pages::Use::Growing);
    EXPECT_EQ(whole.data, start);
    // Only 1 MiB was asked for: getting 16 shows that the tail cut off by shrink has joined the
    // front again.
    EXPECT_GE(whole.size, 16 * kMiB);
    pages::give(whole, pages::Use::Growing);
}

TEST(PagePool, ABufferKeepsItsBytesWhenItGrowsFromTheHeapIntoPages)
{
    ByteBuffer buffer;
    std::string expected;
    // Many small numbered pieces make the buffer grow step by step, and a piece lost or misplaced
    // on the way changes the text.
    for (int i = 0; expected.size() < 3 * kMiB; ++i) {
        const std::string piece = "row " + std::to_string(i) + ";";
        buffer.append(piece.data(), piece.size());
        expected += piece;
    }
    EXPECT_EQ(buffer.view(), expected);
    buffer.shrinkToFit();
    EXPECT_EQ(buffer.view(), expected);

    ByteBuffer block = ByteBuffer::block(2 * kMiB);
    EXPECT_GE(block.capacity(), 2 * kMiB);
    EXPECT_EQ(block.size(), 0u);
}

// Pointers into a frozen buffer (a packet's row starts) stay valid: it fills
// the room it has, and asking it for more aborts in every build rather than
// moving the bytes from under them.
// How many of the pages of `bytes` at `data` are resident.
std::size_t residentPages(const char* data, std::size_t bytes)
{
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    // One entry per page. `data` must start on a page boundary, or mincore refuses it, and `bytes`
    // must be whole pages, since mincore rounds a partial page up and would write past the vector.
    std::vector<unsigned char> resident(bytes / page);
    // mincore also fails for memory that is no longer mapped, so a range handed back to the kernel
    // counts as 0 resident pages.
    if (::mincore(const_cast<char*>(data), bytes, resident.data()) != 0)
        return 0;
    // Only the lowest bit of an entry tells whether the page is resident; the others are reserved.
    return std::size_t(std::count_if(resident.begin(), resident.end(), [](unsigned char in) { return in & 1; }));
}

// Pages are made ready only while no blocks given back are kept, as in a process of
// its own for the test (ctest runs each so); run together, earlier tests keep some.
constexpr const char* kBlocksKept = "blocks given back in this process are kept, which leaves none to make ready";

// The number in the VmRSS line is in kB: "VmRSS: 5120 kB" gives 5120 * 1024 = 5242880. stoll skips
// the blanks before it and stops at the unit. Without such a line the result is 0.
std::int64_t residentBytes()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.starts_with("VmRSS:"))
            return std::stoll(line.substr(6)) * 1024;
    return 0;
}

TEST(PagePool, BlocksTakenNextComeFromPagesMadeReadyAndNeedNoFault)
{
    if (!pages::prepareBlocks(2 * kMiB))
        GTEST_SKIP() << kBlocksKept;
    // A call returns true while it still adds pages, so reaching the 2 MiB takes this second call
    // and the third has nothing left to do.
    EXPECT_TRUE(pages::prepareBlocks(2 * kMiB));
    EXPECT_FALSE(pages::prepareBlocks(2 * kMiB)) << "no more than asked for";
    EXPECT_EQ(pages::preparedBytes(), 2 * kMiB);

    const pages::Range first = pages::take(kMiB, pages::Use::Blocks);
    const pages::Range second = pages::take(kMiB, pages::Use::Blocks);
    EXPECT_NE(first.data, second.data);
    EXPECT_EQ(pages::preparedBytes(), 0u);
    const std::size_t pagesOfABlock = kMiB / std::size_t(::sysconf(_SC_PAGESIZE));
    EXPECT_EQ(residentPages(first.data, first.size), pagesOfABlock) << "resident before a byte is written";
    EXPECT_EQ(residentPages(second.data, second.size), pagesOfABlock);
    // Taken before the other two are given back; afterwards it could be one of them, with its
    // pages already resident.
    const pages::Range fresh = pages::take(kMiB, pages::Use::Blocks);
    EXPECT_EQ(residentPages(fresh.data, fresh.size), 0u) << "none are made ready unasked";
    pages::give(first, pages::Use::Blocks);
    pages::give(second, pages::Use::Blocks);
    pages::give(fresh, pages::Use::Blocks);
}

TEST(PagePool, NoPagesAreMadeReadyWhileBlocksGivenBackAreKept)
{
    // Held meanwhile, so that the pool may keep the block given back.
    const pages::Range held = pages::take(64 * kMiB, pages::Use::Blocks);
    pages::give(pages::take(kMiB, pages::Use::Blocks), pages::Use::Blocks);
    EXPECT_FALSE(pages::prepareBlocks(2 * kMiB));
    EXPECT_EQ(pages::preparedBytes(), 0u);
    pages::give(held, pages::Use::Blocks);
}

TEST(PagePool, TheRoomABlockOfPagesMadeReadyLeavesGoesBackToTheKernel)
{
    if (!pages::prepareBlocks(kMiB))
        GTEST_SKIP() << kBlocksKept;
    pages::Range block = pages::take(kMiB, pages::Use::Blocks);
    // Writes only the bytes that are kept, so the pages after them are resident solely because
    // they were made ready.
    std::memset(block.data, 1, 10000);
    pages::shrink(block, 10000, pages::Use::Blocks);
    const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    // 10000 bytes need three pages of 4096, 12288 bytes; the other 253 pages of the block must no
    // longer be resident.
    EXPECT_EQ(block.size, 3 * page);
    EXPECT_EQ(block.data[9999], 1);
    EXPECT_EQ(residentPages(block.data + block.size, kMiB - block.size), 0u);
    pages::give(block, pages::Use::Blocks);
}

TEST(PagePool, PagesMadeReadyAndDroppedLeaveTheProcess)
{
    // The kernel's count of resident pages may lag by a few megabytes.
    const std::int64_t before = residentBytes();
    if (!pages::prepareBlocks(32 * kMiB))
        GTEST_SKIP() << kBlocksKept;
    while (pages::prepareBlocks(32 * kMiB)) {
    }
    EXPECT_EQ(pages::preparedBytes(), 32 * kMiB);
    // Both bounds stay 8 MiB away from the ideal figures, 32 and 0, to allow for the lag.
    EXPECT_GT(residentBytes() - before, std::int64_t(24 * kMiB));
    pages::dropPreparedBlocks();
    EXPECT_EQ(pages::preparedBytes(), 0u);
    EXPECT_LT(residentBytes() - before, std::int64_t(8 * kMiB));
}

TEST(ByteBufferDeathTest, AFrozenBufferNeverMovesItsBytes)
{
    for (const std::size_t size : {std::size_t(100), 3 * kMiB + 5}) {
        SCOPED_TRACE(size);
        ByteBuffer buffer;
        buffer.reserve(2 * size);
        buffer.append(std::string(size, 'p').data(), size);
        buffer.freeze();
        EXPECT_TRUE(buffer.frozen());
        const char* const bytes = buffer.data();
        EXPECT_EQ(buffer.view(), std::string(size, 'p'));
        // The limit is `size` itself: for 100 bytes with 200 reserved, the capacity must fall
        // below 200.
        EXPECT_LT(buffer.capacity() - size, 2 * size - size) << "freezing gives back the room not used";

        const std::size_t room = buffer.capacity() - buffer.size();
        // Filling the room exactly is still allowed when frozen, and the address checked below
        // must not change.
        buffer.append(std::string(room, 'r').data(), room);
        ByteBuffer moved = std::move(buffer);
        EXPECT_EQ(moved.data(), bytes);
        EXPECT_TRUE(moved.frozen());

        // EXPECT_DEATH runs its statement in a child process, so `moved` is unchanged here and can
        // be used again.
        EXPECT_DEATH(moved.append("x", 1), "invariant broken: !frozen_");
        EXPECT_DEATH(moved.reserve(moved.capacity() + 1), "invariant broken: !frozen_");
        // Clearing does not lift the freeze, so even an empty buffer refuses to shrink.
        moved.clear();
        EXPECT_DEATH(moved.shrinkToFit(), "invariant broken: !frozen_");
    }
    ByteBuffer block = ByteBuffer::block(100);
    EXPECT_TRUE(block.frozen()) << "a store's block is filled, never grown";
}

} // namespace
