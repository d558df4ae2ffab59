#include "DataPacket.h"

#include <cstdlib>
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
      capacity_(std::exchange(other.capacity_, 0))
{
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept
{
    if (this != &other) {
        std::free(data_);
        data_ = std::exchange(other.data_, nullptr);
        size_ = std::exchange(other.size_, 0);
        capacity_ = std::exchange(other.capacity_, 0);
    }
    return *this;
}

ByteBuffer::~ByteBuffer()
{
    std::free(data_);
}

void ByteBuffer::reserve(std::size_t capacity)
{
    if (capacity <= capacity_)
        return;
    void* grown = std::realloc(data_, capacity);
    if (!grown)
        throw std::bad_alloc();
    data_ = static_cast<char*>(grown);
    capacity_ = capacity;
}

void ByteBuffer::append(const void* bytes, std::size_t count)
{
    if (count == 0)
        return;
    std::memcpy(grow(count), bytes, count);
    commit(count);
}

void ByteBuffer::shrinkToFit()
{
    if (size_ == capacity_)
        return;
    if (size_ == 0) {
        std::free(data_);
        data_ = nullptr;
        capacity_ = 0;
        return;
    }
    if (void* shrunk = std::realloc(data_, size_)) { // on failure the larger block simply stays
        data_ = static_cast<char*>(shrunk);
        capacity_ = size_;
    }
}

} // namespace ds
