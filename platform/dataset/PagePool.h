#pragma once
#include <cstddef>

namespace ds::pages {

// Large buffers live in pages mapped for them. Pages a buffer gives back are
// kept for the next large buffer, so that a repeated load writes into memory
// that is mapped already instead of paying for fresh zeroed pages each time.
// Kept pages are marked free to the kernel, which may take them back when
// memory runs short; at most as many bytes are kept as were ever in use at
// once. Safe to use from any thread.

// Buffers of this many bytes or more are large.
inline constexpr std::size_t kLargeBuffer = std::size_t(1) << 20;

struct Range {
    char* data = nullptr;
    std::size_t size = 0;
};

// Room for at least `bytes`. With `whole`, the largest kept range when it is big
// enough (a growing buffer may then need no more), else exactly the pages needed.
// Throws std::bad_alloc when no memory can be mapped.
Range take(std::size_t bytes, bool whole);
// `range` grown to at least `bytes`; its contents stay, the address may change.
void grow(Range& range, std::size_t bytes);
// `range` cut down to the pages that `bytes` need; the rest is kept for others.
void shrink(Range& range, std::size_t bytes);
void give(Range range);

// Bytes kept for reuse right now (for tests and measurements).
std::size_t keptBytes();

} // namespace ds::pages
