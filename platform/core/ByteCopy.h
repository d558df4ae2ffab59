#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace core {

// Copies `count` bytes; the short values rows are mostly made of (up to 32
// bytes) go with a few overlapping word moves instead of a call.
inline char* copyBytes(char* out, const char* in, std::size_t count)
{
    if (count <= 16) {
        if (count >= 8) {
            std::uint64_t head, tail;
            std::memcpy(&head, in, 8);
            std::memcpy(&tail, in + count - 8, 8);
            std::memcpy(out, &head, 8);
            std::memcpy(out + count - 8, &tail, 8);
        } else if (count >= 4) {
            std::uint32_t head, tail;
            std::memcpy(&head, in, 4);
            std::memcpy(&tail, in + count - 4, 4);
            std::memcpy(out, &head, 4);
            std::memcpy(out + count - 4, &tail, 4);
        } else if (count > 0) {
            out[0] = in[0];
            out[count / 2] = in[count / 2];
            out[count - 1] = in[count - 1];
        }
        return out + count;
    }
    if (count <= 32) {
        char head[16], tail[16];
        std::memcpy(head, in, 16);
        std::memcpy(tail, in + count - 16, 16);
        std::memcpy(out, head, 16);
        std::memcpy(out + count - 16, tail, 16);
        return out + count;
    }
    std::memcpy(out, in, count);
    return out + count;
}

} // namespace core
