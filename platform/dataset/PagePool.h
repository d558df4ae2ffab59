#pragma once
#include <cstddef>

namespace ds::pages {

// Large buffers live in pages mapped for them. Pages a buffer gives back are
// kept for the next large buffer, so that a repeated load writes into memory
// that is mapped already instead of paying for fresh zeroed pages each time.
// At most as many bytes are kept as were ever in use at once. (Marking kept
// pages free to the kernel would let it take them back, but splits huge pages
// and costs the next load more than the faults it saves.) Safe to use from any
// thread.

// Buffers of this many bytes or more are large.
inline constexpr std::size_t kLargeBuffer = std::size_t(1) << 20;

struct Range {
    char* data = nullptr;
    std::size_t size = 0;
};

// Growing buffers (packets) and fixed blocks (a store's) keep their pages
// apart, so that blocks carved from a packet's pages do not leave the next
// packet too little in one piece.
enum class Use { Growing, Blocks };

// Room for at least `bytes`: for a growing buffer the largest kept range when it
// is big enough (it may then need no more), for a block exactly the pages needed.
// Throws std::bad_alloc when no memory can be mapped.
Range take(std::size_t bytes, Use use);
// `range` grown to at least `bytes`; its contents stay, the address may change.
void grow(Range& range, std::size_t bytes);
// `range` cut down to the pages that `bytes` need; the rest is kept for others.
void shrink(Range& range, std::size_t bytes, Use use);
void give(Range range, Use use);

// A thread that would only wait while others write blocks makes fresh pages
// ready for them meanwhile, so that the writers take no page faults: one block's
// pages at a call, up to `bytes` in all, and none while pages given back are kept
// for blocks (those are resident already). False when it made none. A block of
// kLargeBuffer bytes taken next comes from them; the room its writer leaves at its
// end is given back to the kernel, as it would not be resident otherwise.
bool prepareBlocks(std::size_t bytes) noexcept;
// Unmaps the pages made ready that no block took.
void dropPreparedBlocks() noexcept;

// Bytes kept for reuse right now, and made ready (for tests and measurements).
std::size_t keptBytes();
std::size_t preparedBytes();

} // namespace ds::pages
