/*
 * Opens and closes the blocks that rows are written into. When a row outgrows its block, its
 * beginning is copied to a new one and the old block ends at its last whole row.
 */
#include "RowBlocks.h"

#include "core/Invariant.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace ds {

void RowBlocks::closeBlock()
{
    if (blocks_.empty())
        return;
    ByteBuffer& block = blocks_.back();
    block.commit(std::size_t(rowStart_ - (block.data() + block.size())));
    block.trim();
}

void RowBlocks::newBlock(std::size_t bytes)
{
    const std::size_t started = std::size_t(at_ - rowStart_);
    ByteBuffer block = ByteBuffer::block(std::max(kBlockBytes, started + bytes));
    if (started > 0)
        std::memcpy(block.data(), rowStart_, started);
    // Closing must follow the copy, as trimming may release the unfinished row's bytes, and
    // precede the push, as it works on the last block.
    closeBlock();
    blocks_.push_back(std::move(block));
    rowStart_ = blocks_.back().data();
    at_ = rowStart_ + started;
    end_ = rowStart_ + blocks_.back().capacity();
}

void RowBlocks::add(std::vector<ByteBuffer> blocks)
{
    if (blocks.empty())
        return;
    // Kept in front of the block being written, which goes on after them.
    const std::ptrdiff_t before = blocks_.empty() ? 0 : std::ptrdiff_t(blocks_.size()) - 1;
    blocks_.insert(blocks_.begin() + before, std::make_move_iterator(blocks.begin()),
                   std::make_move_iterator(blocks.end()));
}

std::vector<ByteBuffer> RowBlocks::finish()
{
    ITEMLOAD_ASSERT(at_ == rowStart_);
    closeBlock();
    if (!blocks_.empty() && blocks_.back().size() == 0)
        blocks_.pop_back();
    // With no room left, the next room() call opens a new block.
    rowStart_ = at_ = end_ = nullptr;
    return std::move(blocks_);
}

} // namespace ds
