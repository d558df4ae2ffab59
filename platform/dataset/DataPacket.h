#pragma once
#include "ByteBuffer.h"
#include "FieldType.h"

#include "core/ByteCopy.h"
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

// One text (or blob) value: its length and its bytes; returns the end.
inline char* putText(char* out, std::string_view bytes)
{
    const std::uint64_t length = std::uint64_t(bytes.size()) + 1;
    if (length < 0x80)
        *out++ = static_cast<char>(length);
    else
        out += putVarint(out, length);
    return core::copyBytes(out, bytes.data(), bytes.size());
}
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
        char* const out = buffer_.grow(rowcodec::kMaxVarint + bytes.size());
        buffer_.commit(std::size_t(rowcodec::putText(out, bytes) - out));
        ++valuesInRow_;
    }
    void addInteger(std::int64_t value);
    void addFloat(double value);
    void addBoolean(bool value);
    void addDateTime(core::DateTime value);
    void endRow();
    // A whole row written in the row encoding by the caller: room for at most
    // `maxBytes`, then endEncodedRow() with where the row ended and its values.
    char* beginEncodedRow(std::size_t maxBytes) { return buffer_.grow(maxBytes); }
    void endEncodedRow(const char* end, std::size_t values)
    {
        buffer_.commit(std::size_t(end - (buffer_.data() + buffer_.size())));
        valuesInRow_ += values;
        endRow();
    }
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
// receives where in `packet` every row starts.
PacketContents readPacket(std::string_view packet, std::vector<const char*>* rowStarts = nullptr);

} // namespace ds
