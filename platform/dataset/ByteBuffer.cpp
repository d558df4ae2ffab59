/*
 * Manages the memory behind a byte buffer: small ones use the heap, and a request of
 * pages::kLargeBuffer or more moves the bytes into pool pages. Appending goes through grow(),
 * which calls reserve() when room runs out, and then commit(). For pool pages capacity_ must match
 * the range held, because release() hands back exactly that range. A frozen buffer may still fill
 * its room, but reserve() refuses to enlarge it.
 */
#include "ByteBuffer.h"

#include "PagePool.h"

#include "core/Invariant.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace ds {

ByteBuffer::ByteBuffer(const char* data, std::size_t size)
{
    append(data, size);
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : data_(std::exchange(other.data_, nullptr)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0)),
      paged_(std::exchange(other.paged_, false)),
      block_(std::exchange(other.block_, false)),
      frozen_(std::exchange(other.frozen_, false))
{
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept
{
    if (this != &other) {
        release();
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
        paged_ = std::exchange(other.paged_, false);
        block_ = std::exchange(other.block_, false);
        frozen_ = std::exchange(other.frozen_, false);
    }
    return *this;
}

ByteBuffer::~ByteBuffer()
{
    release();
}

void ByteBuffer::release()
{
    // use() reads block_, so the pages go back before the flags are cleared.
    if (paged_)
        pages::give(pages::Range{data_, capacity_}, use());
    else
        std::free(data_);
    data_ = nullptr;
    size_ = capacity_ = 0;
    paged_ = block_ = frozen_ = false;
}

ByteBuffer ByteBuffer::block(std::size_t capacity)
{
    ByteBuffer block;
    if (capacity >= pages::kLargeBuffer) {
        const pages::Range range = pages::take(capacity, pages::Use::Blocks);
        block.data_ = range.data;
        block.capacity_ = range.size;
        block.paged_ = true;
        block.block_ = true;
    } else {
        block.reserve(capacity);
    }
    // Set last, since reserve() aborts when a frozen buffer has to grow.
    block.frozen_ = true;
    return block;
}

void ByteBuffer::reserve(std::size_t capacity)
{
    // Tested before the frozen check, so a frozen buffer may still ask for room it already has.
    if (capacity <= capacity_)
        return;
    ITEMLOAD_CHECK(!frozen_);
    if (paged_) {
        pages::Range range{data_, capacity_};
        pages::grow(range, capacity);
        data_ = range.data;
        capacity_ = range.size;
        return;
    }
    if (capacity >= pages::kLargeBuffer) {
        const pages::Range range = pages::take(capacity, pages::Use::Growing);
        if (size_ > 0)
            std::memcpy(range.data, data_, size_);
        std::free(data_);
        data_ = range.data;
        capacity_ = range.size;
        paged_ = true;
        return;
    }
    void* grown = std::realloc(data_, capacity);
    // data_ still owns the old block here, so the buffer stays intact when this throws.
    if (!grown)
        throw std::bad_alloc();
    data_ = static_cast<char*>(grown);
    capacity_ = capacity;
}

void ByteBuffer::append(const void* bytes, std::size_t count)
{
    if (count == 0)
        return;
    // With 90 of 100 bytes used, adding 20 reserves max(200, 110) = 200. `bytes` must lie outside
    // this buffer, as grow() may free the old block before the copy.
    std::memcpy(grow(count), bytes, count);
    commit(count);
}

void ByteBuffer::shrinkToFit()
{
    if (size_ == capacity_)
        return;
    ITEMLOAD_CHECK(!frozen_);
    if (size_ == 0) {
        release();
        return;
    }
    if (paged_) {
        pages::Range range{data_, capacity_};
        pages::shrink(range, size_, use());
        capacity_ = range.size;
        return;
    }
    if (void* shrunk = std::realloc(data_, size_)) { // on failure the larger block simply stays
        data_ = static_cast<char*>(shrunk);
        capacity_ = size_;
    }
}

void ByteBuffer::freeze()
{
    if (frozen_)
        return;
    // Shrinking comes first, because it may move the bytes and is refused once the buffer is
    // frozen.
    shrinkToFit();
    frozen_ = true;
}

void ByteBuffer::trim()
{
    if (!paged_ || size_ == 0)
        return;
    pages::Range range{data_, capacity_};
    pages::shrink(range, size_, use());
    capacity_ = range.size;
}

} // namespace ds
