/*
 * Keeps a value's bytes either in a heap block of its own or as a view of bytes held elsewhere,
 * with capacity_ telling the two apart. Non-zero capacity means the block must be freed here; zero
 * means data_ is left alone. Assignments that outgrow the room pass through assignGrown() to
 * makeRoom().
 */
#include "TextBuffer.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

namespace core {

TextBuffer::TextBuffer(TextBuffer&& other) noexcept
    : data_(std::exchange(other.data_, noRoom_)),
      size_(std::exchange(other.size_, 0)),
      capacity_(std::exchange(other.capacity_, 0))
{
}

TextBuffer& TextBuffer::operator=(const TextBuffer& other)
{
    if (this != &other)
        assign(other.view());
    return *this;
}

TextBuffer& TextBuffer::operator=(TextBuffer&& other) noexcept
{
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
    return *this;
}

TextBuffer::~TextBuffer()
{
    if (capacity_ != 0)
        std::free(data_);
}

void TextBuffer::release()
{
    std::free(data_);
    data_ = noRoom_;
    size_ = 0;
    capacity_ = 0;
}

void TextBuffer::assignGrown(std::string_view bytes)
{
    makeRoom(bytes.size());
    size_ = bytes.size();
    copyBytes(data_, bytes.data(), bytes.size());
}

// Allocates before freeing, so a bad_alloc leaves the buffer as it was. Capacity 32 asked for 40
// becomes 64.
void TextBuffer::makeRoom(std::size_t bytes)
{
    const std::size_t capacity = std::max({bytes, capacity_ * 2, std::size_t(32)});
    char* room = static_cast<char*>(std::malloc(capacity));
    if (!room)
        throw std::bad_alloc();
    if (capacity_ != 0)
        std::free(data_);
    data_ = room;
    capacity_ = capacity;
    size_ = 0;
}

} // namespace core
