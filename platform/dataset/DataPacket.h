#pragma once
#include "ByteBuffer.h"
#include "FieldType.h"
#include "RowCodec.h"

#include "core/DateTime.h"
#include "core/Invariant.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace ds {

// The packet's format and its row encoding are described in RowCodec.h.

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
        rowcodec::putNull(buffer_.grow(rowcodec::kNullBytes));
        buffer_.commit(rowcodec::kNullBytes);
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
        ITEMLOAD_ASSERT(end >= buffer_.data() + buffer_.size() && end <= buffer_.data() + buffer_.capacity());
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
