#pragma once
#include "ByteCopy.h"
#include "Invariant.h"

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

    std::string_view view() const { return {data_, size_}; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }

    // Either way the last thing done is a call or the copy, so that a caller that
    // ends with an assignment saves no registers for it.
    void assign(std::string_view bytes)
    {
        if (bytes.size() > capacity_) [[unlikely]] {
            assignGrown(bytes);
            return;
        }
        size_ = bytes.size();
        copyBytes(data_, bytes.data(), bytes.size());
    }
    void clear() { size_ = 0; }
    // Shows bytes held elsewhere (never at null), without copying them, until the
    // next assignment, which then makes room of its own: whoever gives them keeps
    // them unchanged while they are shown. Room held before is given back.
    void refer(std::string_view bytes)
    {
        ITEMLOAD_ASSERT(bytes.data() != nullptr);
        if (capacity_ != 0) [[unlikely]]
            release();
        data_ = const_cast<char*>(bytes.data());
        size_ = bytes.size();
    }

private:
    void makeRoom(std::size_t bytes); // the old bytes are not kept
    void assignGrown(std::string_view bytes);
    void release();

    // Where a buffer without room of its own points, so that its bytes are never
    // null; nothing is ever written there, as a buffer makes room first.
    inline static char noRoom_[1] = {};

    char* data_ = noRoom_; // the heap's while capacity_ is not 0, else never written
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

} // namespace core
