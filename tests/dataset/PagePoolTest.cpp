/*
 * Checks how large memory ranges are taken, grown, shrunk and given back, and how ByteBuffer keeps
 * its bytes while its storage changes. A range goes back with the same use it was taken for,
 * because free ranges are matched by use. The pool outlives a single test, so each test returns
 * what it takes. The final test covers freezing, after which a buffer's bytes must stay where they
 * are.
 */
#include "dataset/PagePool.h"
#include "dataset/ByteBuffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace ds;

constexpr std::size_t kMiB = std::size_t(1) << 20;

TEST(PagePool, PagesGivenBackAreReusedByTheNextBufferOfTheSameUse)
{
    pages::Range packet = pages::take(8 * kMiB, pages::Use::Growing);
    std::memset(packet.data, 7, packet.size);
    // Kept only to compare addresses; the range must not be accessed through it once given back.
    char* const first = packet.data;
    pages::give(packet, pages::Use::Growing);

    const pages::Range block = pages::take(kMiB, pages::Use::Blocks);
    EXPECT_NE(block.data, first) << "blocks do not carve a packet's pages";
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
    pages::shrink(range, kMiB + 1, pages::Use::Growing);
    // Sizes round up to whole 4096-byte pages: one byte past 1 MiB keeps a full extra page.
    EXPECT_EQ(range.size, kMiB + 4096);
    EXPECT_EQ(range.data[kMiB], 'x');
    // Read after grow, which may have moved the range.
    char* const start = range.data;
    pages::give(range, pages::Use::Growing);

    const pages::Range whole = pages::take(kMiB, pages::Use::Growing);
    EXPECT_EQ(whole.data, start);
    // Only 1 MiB + 4096 bytes were given back directly, so reaching 16 MiB proves the cut-off tail
    // was joined on again.
    EXPECT_GE(whole.size, 16 * kMiB);
    pages::give(whole, pages::Use::Growing);
}

TEST(PagePool, ABufferKeepsItsBytesWhenItGrowsFromTheHeapIntoPages)
{
    ByteBuffer buffer;
    std::string expected;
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
TEST(ByteBufferDeathTest, AFrozenBufferNeverMovesItsBytes)
{
    for (const std::size_t size : {std::size_t(100), 3 * kMiB + 5}) {
        SCOPED_TRACE(size);
        ByteBuffer buffer;
        // Reserves twice the need so that freezing has spare room to return.
        buffer.reserve(2 * size);
        buffer.append(std::string(size, 'p').data(), size);
        buffer.freeze();
        EXPECT_TRUE(buffer.frozen());
        const char* const bytes = buffer.data();
        EXPECT_EQ(buffer.view(), std::string(size, 'p'));
        EXPECT_LT(buffer.capacity() - size, 2 * size - size) << "freezing gives back the room not used";

        // Filling exactly the remaining room is allowed, and leaves the buffer full, so one more
        // byte below must abort.
        const std::size_t room = buffer.capacity() - buffer.size();
        buffer.append(std::string(room, 'r').data(), room);
        ByteBuffer moved = std::move(buffer);
        EXPECT_EQ(moved.data(), bytes);
        EXPECT_TRUE(moved.frozen());

        // The death checks run in a child process, so the buffer here survives them unchanged.
        EXPECT_DEATH(moved.append("x", 1), "invariant broken: !frozen_");
        EXPECT_DEATH(moved.reserve(moved.capacity() + 1), "invariant broken: !frozen_");
        // Clearing drops the contents but not the frozen state, so even an empty buffer refuses to
        // shrink.
        moved.clear();
        EXPECT_DEATH(moved.shrinkToFit(), "invariant broken: !frozen_");
    }
    ByteBuffer block = ByteBuffer::block(100);
    EXPECT_TRUE(block.frozen()) << "a store's block is filled, never grown";
}

} // namespace
