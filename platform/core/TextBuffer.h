#pragma once
#include "ByteCopy.h"

#include <cstddef>
#include <string_view>

namespace core {

// The bytes of a text value. The room it has is kept when it is assigned
// anew, so that a value refilled row after row allocates nothing, and an
// assignment that fits is a plain copy.
class TextBuffer {
public:
    TextBuffer() = default;
    TextBuffer(const TextBuffer& other) { assign(other.view()); }
    TextBuffer(TextBuffer&& other) noexcept;
    TextBuffer& operator=(const TextBuffer& other);
    TextBuffer& operator=(TextBuffer&& other) noexcept;
    ~TextBuffer();

    std::string_view view() const { return {data_ ? data_ : "", size_}; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }

    void assign(std::string_view bytes)
    {
        if (bytes.size() > capacity_) [[unlikely]]
            makeRoom(bytes.size());
        copyBytes(data_, bytes.data(), bytes.size());
        size_ = bytes.size();
    }
    void clear() { size_ = 0; }

private:
    void makeRoom(std::size_t bytes); // the old bytes are not kept

    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace core
