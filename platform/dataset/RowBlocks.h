#pragma once
#include "ByteBuffer.h"

#include <cstddef>
#include <vector>

namespace ds {

// Where rows in the row encoding are written one after another: into blocks that
// never move, each row whole in one of them, so that pointers to the rows stay
// valid and a packet or a record store can take the blocks over as they are.
class RowBlocks {
public:
    // Blocks of a megabyte, below the size that gets huge pages: a huge page is
    // resident whole as soon as a byte of it is written, and the last blocks of
    // rows written in parts at once would leave many of them half empty.
    static constexpr std::size_t kBlockBytes = std::size_t(1) << 20;

    // Room for `bytes` more of the row being written; when the block is too full,
    // the row so far moves to a new one.
    char* room(std::size_t bytes)
    {
        if (std::size_t(end_ - at_) < bytes) [[unlikely]]
            newBlock(bytes);
        return at_;
    }
    // Where the room of the block being written ends.
    char* limit() const { return end_; }
    // The row being written goes on to `end`, within the room asked for.
    void wrote(char* end) { at_ = end; }
    // Ends the row being written; returns where it starts.
    const char* endRow()
    {
        const char* start = rowStart_;
        rowStart_ = at_;
        return start;
    }
    // Room left in the block, for a caller that waits before a new one is taken.
    std::size_t spare() const { return std::size_t(end_ - at_); }

    // Blocks of rows written elsewhere, kept with these.
    void add(std::vector<ByteBuffer> blocks);
    // The blocks, each block's size the end of its last row and its spare pages
    // given back; nothing may be in the middle of a row.
    std::vector<ByteBuffer> finish();

private:
    void newBlock(std::size_t bytes);
    void closeBlock();

    std::vector<ByteBuffer> blocks_; // the last one is being written
    char* rowStart_ = nullptr;
    char* at_ = nullptr;
    char* end_ = nullptr;
};

} // namespace ds
