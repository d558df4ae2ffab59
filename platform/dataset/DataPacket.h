#pragma once
#include "FieldType.h"

#include "core/DateTime.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace ds {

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
inline constexpr char kPacketMagic[4] = {'I', 'L', 'D', 'P'};
inline constexpr char kPacketEndMarker[4] = {'P', 'D', 'L', 'I'};
inline constexpr std::uint16_t kPacketVersion = 1;

// A growable byte buffer on realloc, which moves large blocks by remapping rather than copying.
class ByteBuffer {
public:
    ByteBuffer() = default;
    ByteBuffer(const char* data, std::size_t size);
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ~ByteBuffer();

    const char* data() const { return data_; }
    char* data() { return data_; }
    std::size_t size() const { return size_; }
    std::size_t capacity() const { return capacity_; }
    std::string_view view() const { return {data_, size_}; }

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
    // Gives back unused capacity (the data may move).
    void shrinkToFit();

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Encoding of one value in the row data; shared by the packet and the record store.
namespace rowcodec {
inline std::size_t putVarint(char* out, std::uint64_t value)
{
    std::size_t n = 0;
    while (value >= 0x80) {
        out[n++] = static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    out[n++] = static_cast<char>(value);
    return n;
}
inline constexpr std::size_t kMaxVarint = 10;
} // namespace rowcodec

// One data packet: column descriptions followed by all rows. Move-only.
struct DataPacket {
    ByteBuffer bytes;
};

// Builds a packet into one growing buffer: construct with the columns, add each
// row's values in column order, endRow() after each row, then finish().
class PacketWriter {
public:
    explicit PacketWriter(const std::vector<FieldDesc>& columns, std::size_t expectedBytes = 0);

    void addNull()
    {
        *buffer_.grow(1) = 0;
        buffer_.commit(1);
        ++valuesInRow_;
    }
    void addText(std::string_view bytes) // WideString, String and Blob payloads
    {
        char* out = buffer_.grow(rowcodec::kMaxVarint + bytes.size());
        const std::size_t n = rowcodec::putVarint(out, std::uint64_t(bytes.size()) + 1);
        if (!bytes.empty())
            std::memcpy(out + n, bytes.data(), bytes.size());
        buffer_.commit(n + bytes.size());
        ++valuesInRow_;
    }
    void addInteger(std::int64_t value);
    void addFloat(double value);
    void addBoolean(bool value);
    void addDateTime(core::DateTime value);
    void endRow();
    // Whole rows already in the row encoding (as a record store keeps them).
    void addEncodedRows(std::string_view rowData, std::uint64_t rowCount);

    DataPacket finish();

private:
    ByteBuffer buffer_;
    std::size_t columnCount_ = 0;
    std::size_t valuesInRow_ = 0;
    std::uint64_t rowCount_ = 0;
    std::size_t rowCountOffset_ = 0;
    std::size_t rowDataOffset_ = 0;
};

// What a validated packet holds; the row data lies at `rowDataOffset` in the packet's bytes.
struct PacketContents {
    std::vector<FieldDesc> columns;
    std::uint64_t rowCount = 0;
    std::size_t rowDataOffset = 0;
    std::size_t rowDataLength = 0;
};

// Checks the whole packet (framing, every column description, every value's
// length and fixed-size payloads, end marker, no trailing bytes) and throws
// EDataPacketError before anything is returned. When `rowStarts` is given it
// receives the offset (from the packet's start) of every row.
PacketContents readPacket(std::string_view packet, std::vector<std::size_t>* rowStarts = nullptr);

} // namespace ds
