/*
 * Gathers encoded rows into a packet and lays that packet out as one run of bytes. The writer
 * checks the columns first, then collects rows in blocks together with a pointer to each row's
 * start, and finish() hands columns, blocks and starts over to the packet. The contiguous form is
 * made only when bytes() or takeBytes() first needs it.
 */
#include "DataPacket.h"

#include "DatabaseError.h"
#include "RowCodec.h"
#include "RowDecoder.h"

#include <bit>
#include <cstring>
#include <string>

namespace ds {
namespace {

// The packet's framing and column descriptions, up to where its row data starts.
void writeHeader(ByteBuffer& out, const std::vector<FieldDesc>& columns, std::uint64_t rowCount,
                 std::uint64_t rowDataLength)
{
    char* at = out.grow(rowcodec::kHeaderBytes);
    std::memcpy(at, kPacketMagic, sizeof kPacketMagic);
    rowcodec::putU16(at + 4, kPacketVersion);
    rowcodec::putU16(at + 6, 0);
    rowcodec::putU32(at + 8, std::uint32_t(columns.size()));
    out.commit(rowcodec::kHeaderBytes);
    // Ten bytes follow each name: type, attributes, size and code page. With a 4-byte name they
    // sit at offsets 6, 7, 8 and 12 of the column's entry.
    for (const FieldDesc& column : columns) {
        at = out.grow(rowcodec::kColumnFixedBytes + column.name.size());
        rowcodec::putU16(at, std::uint16_t(column.name.size()));
        std::memcpy(at + 2, column.name.data(), column.name.size());
        at += 2 + column.name.size();
        at[0] = static_cast<char>(column.type);
        at[1] = static_cast<char>(column.attributes);
        rowcodec::putU32(at + 2, column.size);
        rowcodec::putU32(at + 6, column.codePage);
        out.commit(rowcodec::kColumnFixedBytes + column.name.size());
    }
    at = out.grow(rowcodec::kRowCountsBytes);
    rowcodec::putU64(at, rowCount);
    rowcodec::putU64(at + 8, rowDataLength);
    out.commit(rowcodec::kRowCountsBytes);
}

} // namespace

std::string_view DataPacket::bytes() const
{
    // A laid-out packet has at least its header, so empty bytes_ means the layout is still to be
    // done.
    if (written_ && bytes_.size() == 0) {
        const std::size_t columns = written_->columns.size();
        // The header gives the row data's length ahead of the rows, so they are walked once to
        // measure and again to copy.
        std::uint64_t rowDataLength = 0;
        for (const char* row : written_->rowStarts)
            rowDataLength += std::uint64_t(rowcodec::rowEnd(row, columns) - row);
        // Built aside and moved in when whole: an exception on the way leaves bytes_ empty, and
        // the next call starts afresh.
        ByteBuffer laidOut;
        writeHeader(laidOut, written_->columns, written_->rowStarts.size(), rowDataLength);
        for (const char* row : written_->rowStarts)
            laidOut.append(row, std::size_t(rowcodec::rowEnd(row, columns) - row));
        laidOut.append(kPacketEndMarker, rowcodec::kEndMarkerBytes);
        bytes_ = std::move(laidOut);
    }
    return bytes_.view();
}

ByteBuffer DataPacket::takeBytes()
{
    // Must come before the reset, because the layout reads the rows through written_.
    bytes();
    written_.reset();
    return std::move(bytes_);
}

PacketWriter::PacketWriter(const std::vector<FieldDesc>& columns) : columns_(columns)
{
    if (columns.empty())
        throw EDatabaseError("A data packet needs at least one column");
    if (columns.size() > rowcodec::kMaxColumns)
        throw EDatabaseError("A data packet holds at most " + std::to_string(rowcodec::kMaxColumns) + " columns");
    // What a packet's reader would refuse, the writer does not write: its packets need no second check.
    for (const FieldDesc& column : columns) {
        if (column.name.empty() || column.name.size() > rowcodec::kMaxNameBytes)
            throw EDatabaseError("Field name '" + column.name + "' cannot be written to a data packet");
        if (const std::string problem = columnProblem(column); !problem.empty())
            throw EDatabaseError("A data packet cannot hold it: " + problem);
    }
}

void PacketWriter::addFloat(double value)
{
    addFixed8(std::bit_cast<std::uint64_t>(value));
}

void PacketWriter::wrongValueCount() const
{
    throw EDatabaseError("A data packet row has " + std::to_string(valuesInRow_) + " values for "
                         + std::to_string(columns_.size()) + " columns");
}

// The row must hold exactly one value per column in the packet's encoding; a mismatch is met by an
// assertion, not an exception.
void PacketWriter::addEncodedRow(std::string_view row)
{
    if (valuesInRow_ != 0)
        throw EDatabaseError("Encoded rows cannot be added inside a row");
    char* const out = rows_.room(row.size());
    std::memcpy(out, row.data(), row.size());
    rows_.wrote(out + row.size());
    ITEMLOAD_ASSERT(rowcodec::rowEnd(out, columns_.size()) == out + row.size());
    rowStarts_.push_back(rows_.endRow());
}

void PacketWriter::addRows(std::vector<ByteBuffer> blocks, const char* const* rowStarts, std::size_t rowCount)
{
    if (valuesInRow_ != 0)
        throw EDatabaseError("Encoded rows cannot be added inside a row");
    // The starts point into `blocks`, so both go to the writer together, after the rows it already
    // has.
    rowStarts_.insert(rowStarts_.end(), rowStarts, rowStarts + rowCount);
    rows_.add(std::move(blocks));
}

// Moves the columns and row starts out, so the writer is spent afterwards.
DataPacket PacketWriter::finish()
{
    if (valuesInRow_ != 0)
        throw EDatabaseError("A data packet cannot end inside a row");
    DataPacket::WrittenRows rows;
    rows.columns = std::move(columns_);
    rows.blocks = rows_.finish();
    rowStarts_.shrink_to_fit();
    rows.rowStarts = std::move(rowStarts_);
    return DataPacket(std::move(rows));
}

} // namespace ds
