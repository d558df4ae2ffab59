#pragma once
// Little-endian integers and the row encoding's varints, for the packet and the record store.
#include "DataPacket.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace ds::rowcodec {

inline std::uint64_t toLittleEndian(std::uint64_t value)
{
    if constexpr (std::endian::native == std::endian::big)
        value = __builtin_bswap64(value);
    return value;
}

inline void putU64(char* out, std::uint64_t value)
{
    value = toLittleEndian(value);
    std::memcpy(out, &value, 8);
}

inline std::uint64_t getU64(const char* in)
{
    std::uint64_t value;
    std::memcpy(&value, in, 8);
    return toLittleEndian(value);
}

inline void putU32(char* out, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>(value >> (8 * i));
}

inline std::uint32_t getU32(const char* in)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(static_cast<unsigned char>(in[i])) << (8 * i);
    return value;
}

inline void putU16(char* out, std::uint16_t value)
{
    out[0] = static_cast<char>(value);
    out[1] = static_cast<char>(value >> 8);
}

inline std::uint16_t getU16(const char* in)
{
    return std::uint16_t(static_cast<unsigned char>(in[0]) | (static_cast<unsigned char>(in[1]) << 8));
}

inline std::size_t varintLength(std::uint64_t value)
{
    std::size_t n = 1;
    while (value >= 0x80) {
        value >>= 7;
        ++n;
    }
    return n;
}

// Reads a varint from row data that has already been validated.
inline std::uint64_t getVarint(const char*& in)
{
    std::uint64_t value = static_cast<unsigned char>(*in++);
    if (value < 0x80)
        return value;
    value &= 0x7F;
    for (int shift = 7;; shift += 7) {
        const std::uint64_t byte = static_cast<unsigned char>(*in++);
        value |= (byte & 0x7F) << shift;
        if (byte < 0x80)
            return value;
    }
}

// Payload bytes of a fixed-size column type; 0 for text and blobs.
inline std::size_t fixedPayloadSize(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::DateTime: return 8;
    case FieldType::Boolean: return 1;
    default: return 0;
    }
}

} // namespace ds::rowcodec
