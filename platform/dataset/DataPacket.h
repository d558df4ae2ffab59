#pragma once
#include "ByteBuffer.h"
#include "FieldType.h"
#include "RowBlocks.h"
#include "RowCodec.h"

#include "core/DateTime.h"
#include "core/Invariant.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ds {

// The packet's format and its row encoding are described in RowCodec.h.

// One data packet: column descriptions followed by all rows. Move-only. It comes
// in one of two forms. Bytes from anywhere are checked value by value when a
// dataset takes them. A packet this process's writer wrote keeps its rows in the
// blocks they were written into, with where each row starts: they were right as
// they were written, so they are taken over as they are, unchecked and uncopied.
class DataPacket {
public:
    // Rows as the writer left them.
    struct WrittenRows {
        std::vector<FieldDesc> columns;
        std::vector<ByteBuffer> blocks;
        std::vector<const char*> rowStarts; // in row order, each into one of the blocks
    };

    DataPacket() = default;
    // A packet from anywhere, in the layout RowCodec.h gives.
    explicit DataPacket(ByteBuffer bytes) : bytes_(std::move(bytes)) {}
    explicit DataPacket(WrittenRows rows) : written_(std::make_unique<WrittenRows>(std::move(rows))) {}

    // The packet in the layout RowCodec.h gives; a written one is laid out so on
    // the first call (a copy of its rows, for those that need the bytes).
    std::string_view bytes() const;
    // The bytes, taken out of the packet.
    ByteBuffer takeBytes();
    // The rows of a packet the writer wrote, taken out of it; none for bytes from elsewhere.
    std::unique_ptr<WrittenRows> takeWrittenRows() { return std::move(written_); }

private:
    mutable ByteBuffer bytes_;
    std::unique_ptr<WrittenRows> written_;
};

// Writes a packet: construct with the columns, add each row's values in column
// order, endRow() after each row, then finish(). Rows go into blocks that never
// move (RowBlocks), and rows written elsewhere into such blocks are added as they are.
class PacketWriter {
public:
    explicit PacketWriter(const std::vector<FieldDesc>& columns);

    void addNull()
    {
        rows_.wrote(rowcodec::putNull(rows_.room(rowcodec::kNullBytes)));
        ++valuesInRow_;
    }
    void addText(std::string_view bytes) // WideString, String and Blob payloads
    {
        rows_.wrote(rowcodec::putText(rows_.room(rowcodec::kMaxVarint + bytes.size()), bytes));
        ++valuesInRow_;
    }
    void addInteger(std::int64_t value) { addFixed8(static_cast<std::uint64_t>(value)); }
    void addFloat(double value);
    void addBoolean(bool value)
    {
        rows_.wrote(rowcodec::putBoolean(rows_.room(rowcodec::kBooleanBytes), value));
        ++valuesInRow_;
    }
    void addDateTime(core::DateTime value) { addFixed8(static_cast<std::uint64_t>(value.microseconds)); }
    void endRow()
    {
        if (valuesInRow_ != columns_.size()) [[unlikely]]
            wrongValueCount();
        rowStarts_.push_back(rows_.endRow());
        valuesInRow_ = 0;
    }
    // A whole row written in the row encoding by the caller: room for at most
    // `maxBytes`, then endEncodedRow() with where the row ended and its values.
    char* beginEncodedRow(std::size_t maxBytes)
    {
        ITEMLOAD_ASSERT(valuesInRow_ == 0);
        char* const out = rows_.room(maxBytes);
        roomEnd_ = out + maxBytes;
        return out;
    }
    void endEncodedRow(char* end, std::size_t values)
    {
        ITEMLOAD_ASSERT(end <= roomEnd_);
        rows_.wrote(end);
        valuesInRow_ += values;
        endRow();
    }
    // One whole row already in the row encoding (as a record store keeps it).
    void addEncodedRow(std::string_view row);
    // Rows written in the row encoding elsewhere, taken over without a copy: the
    // blocks that hold them, and where each row starts, in row order.
    void addRows(std::vector<ByteBuffer> blocks, const char* const* rowStarts, std::size_t rowCount);
    // Room in the row index for `rows` more rows, when their number is known.
    void reserveRows(std::size_t rows) { rowStarts_.reserve(rowStarts_.size() + rows); }

    DataPacket finish();

private:
    void addFixed8(std::uint64_t bits)
    {
        rows_.wrote(rowcodec::putFixed8(rows_.room(rowcodec::kFixed8Bytes), bits));
        ++valuesInRow_;
    }
    [[noreturn]] void wrongValueCount() const;

    std::vector<FieldDesc> columns_;
    RowBlocks rows_;
    std::vector<const char*> rowStarts_;
    std::size_t valuesInRow_ = 0;
    [[maybe_unused]] const char* roomEnd_ = nullptr;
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

// Why a column's type, attributes or code page cannot stand in a packet; empty when they can.
std::string columnProblem(const FieldDesc& column);

} // namespace ds
