#pragma once
// The data packet's format and its row encoding, in one place for the packet's
// writer and reader and for the record store, which keeps rows in the same form.
//
// Layout (all integers little-endian):
//   "ILDP"  u16 version(=1)  u16 flags(=0)  u32 columnCount
//   columnCount x { u16 nameLength, name (UTF-8), u8 type, u8 attributes, u32 size, u32 codePage }
//   u64 rowCount  u64 rowDataLength
//   rowData: rowCount x columnCount values, each a LEB128 varint L (0 = null,
//            else L-1 payload bytes follow). Payloads: text and blobs as bytes
//            (UTF-8 for WideString, the column's code page for String),
//            Integer/Float/DateTime 8 bytes, Boolean 1 byte (0 or 1).
//   "PDLI"
// The row data is exactly the form in which the client dataset keeps its rows,
// so a packet's rows are taken over without touching their values.
#include "FieldType.h"

#include "core/ByteCopy.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace ds {

inline constexpr char kPacketMagic[4] = {'I', 'L', 'D', 'P'};
inline constexpr char kPacketEndMarker[4] = {'P', 'D', 'L', 'I'};
inline constexpr std::uint16_t kPacketVersion = 1;

namespace rowcodec {

// --- framing ------------------------------------------------------------------

inline constexpr std::size_t kMaxColumns = 65535;
inline constexpr std::size_t kMaxNameBytes = 0xFFFF; // a u16 length
inline constexpr std::size_t kHeaderBytes = 4 + 2 + 2 + 4; // magic, version, flags, column count
inline constexpr std::size_t kColumnFixedBytes = 2 + 1 + 1 + 4 + 4; // a column description without its name
inline constexpr std::size_t kMinColumnBytes = kColumnFixedBytes + 1; // names are never empty
inline constexpr std::size_t kRowCountsBytes = 8 + 8; // rowCount, rowDataLength
inline constexpr std::size_t kEndMarkerBytes = sizeof kPacketEndMarker;

// --- little-endian integers -----------------------------------------------------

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

// --- value lengths --------------------------------------------------------------

inline constexpr std::size_t kMaxVarint = 10; // bytes of a 64-bit LEB128 varint

// Lengths below this take one byte, the byte itself.
inline constexpr std::uint64_t kOneByteLengthLimit = 0x80;
// The most bytes a value with a one-byte length takes, its length byte included:
// the length L counts the payload plus one, so the value is L bytes (a null, L = 0, one).
inline constexpr std::size_t kMaxShortValueBytes = kOneByteLengthLimit - 1;

// Bytes a value with the one-byte length `length` takes.
constexpr std::size_t shortValueBytes(std::size_t length)
{
    return length + (length == 0); // a null takes its length byte alone
}
static_assert(shortValueBytes(0) <= kMaxShortValueBytes
                  && shortValueBytes(kOneByteLengthLimit - 1) == kMaxShortValueBytes,
              "no value with a one-byte length takes more than kMaxShortValueBytes");

inline std::size_t putVarint(char* out, std::uint64_t value)
{
    std::size_t n = 0;
    while (value >= kOneByteLengthLimit) {
        out[n++] = static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    out[n++] = static_cast<char>(value);
    return n;
}

inline std::size_t varintLength(std::uint64_t value)
{
    std::size_t n = 1;
    while (value >= kOneByteLengthLimit) {
        value >>= 7;
        ++n;
    }
    return n;
}

// Reads a varint from row data that has already been validated.
inline std::uint64_t getVarint(const char*& in)
{
    std::uint64_t value = static_cast<unsigned char>(*in++);
    if (value < kOneByteLengthLimit)
        return value;
    value &= 0x7F;
    for (int shift = 7;; shift += 7) {
        const std::uint64_t byte = static_cast<unsigned char>(*in++);
        value |= (byte & 0x7F) << shift;
        if (byte < kOneByteLengthLimit)
            return value;
    }
}

// --- values ---------------------------------------------------------------------

inline constexpr std::size_t kNullBytes = 1;
inline constexpr std::size_t kFixed8Bytes = 1 + 8; // Integer, Float, DateTime
inline constexpr std::size_t kBooleanBytes = 1 + 1;
static_assert(kFixed8Bytes < kOneByteLengthLimit && kBooleanBytes < kOneByteLengthLimit,
              "a fixed-size value's length takes one byte");

// Payload bytes of a fixed-size column type; 0 for text and blobs.
inline std::size_t fixedPayloadSize(FieldType type)
{
    switch (type) {
    case FieldType::Integer:
    case FieldType::Float:
    case FieldType::DateTime: return kFixed8Bytes - 1;
    case FieldType::Boolean: return kBooleanBytes - 1;
    default: return 0;
    }
}

// Bytes a text (or blob) value of `size` bytes takes.
inline std::size_t textBytes(std::size_t size)
{
    const std::uint64_t length = std::uint64_t(size) + 1;
    return (length < kOneByteLengthLimit ? 1 : varintLength(length)) + size;
}

// Each put* writes one value at `out` and returns where it ends.
inline char* putNull(char* out)
{
    *out = 0;
    return out + kNullBytes;
}

// An Integer, Float or DateTime value: its 64 bits.
inline char* putFixed8(char* out, std::uint64_t bits)
{
    out[0] = static_cast<char>(kFixed8Bytes); // the length: 8 payload bytes, plus one
    putU64(out + 1, bits);
    return out + kFixed8Bytes;
}

inline char* putBoolean(char* out, bool value)
{
    out[0] = static_cast<char>(kBooleanBytes);
    out[1] = value ? 1 : 0;
    return out + kBooleanBytes;
}

// One text (or blob) value: its length and its bytes.
inline char* putText(char* out, std::string_view bytes)
{
    const std::uint64_t length = std::uint64_t(bytes.size()) + 1;
    if (length < kOneByteLengthLimit)
        *out++ = static_cast<char>(length);
    else
        out += putVarint(out, length);
    return core::copyBytes(out, bytes.data(), bytes.size());
}

} // namespace rowcodec
} // namespace ds
