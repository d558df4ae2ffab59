#pragma once
#include "PagePool.h"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace ds {

// A growable byte buffer. Small ones live on the heap; large ones in mapped
// pages of the page pool, which grow by remapping rather than copying and are
// reused by the next large buffer once given back.
class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(const char* data, std::size_t size);
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer();

    // An empty buffer with room for `capacity` bytes (a few more for a large
    // one, whole pages), for a block that is filled but never grown: it is frozen.
    static ByteBuffer block(std::size_t capacity);

    const char* data() const { return data_; }
    char* data() { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    std::string_view view() const { return {data_, size_}; }

    // At least `capacity` bytes of room; a large buffer may get more at once.
    // A frozen buffer cannot get more: asking is a fault that aborts.
    void reserve(std::size_t capacity);
    // Room for `count` more bytes at the end; returns where they go. Call commit() after writing.
    char* grow(std::size_t count)
    {
        if (capacity_ - size_ < count)
            reserve(std::max(capacity_ * 2, size_ + count));
        return data_ + size_;
    }
    void commit(std::size_t count) { size_ += count; }
    void append(const void* bytes, std::size_t count);
    void clear() { size_ = 0; }
    // Gives back unused capacity (the data may move). Not for a frozen buffer.
    void shrinkToFit();

    // Gives back unused capacity and fixes the bytes where they are: from now on
    // the buffer never grows, shrinks or moves its bytes, so pointers into them
    // stay valid for as long as it lives (it may still fill its room and be moved).
    void freeze();
    bool frozen() const { return frozen_; }
    // Gives back the whole pages of room past the bytes of a buffer in mapped
    // pages, frozen or not; the bytes stay where they are.
    void trim();

private:
    void release();
    pages::Use use() const { return block_ ? pages::Use::Blocks : pages::Use::Growing; }

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
    bool paged_ = false; // in the page pool rather than on the heap
    bool block_ = false; // made by block(): its pages are a store's
    bool frozen_ = false;
};

} // namespace ds
