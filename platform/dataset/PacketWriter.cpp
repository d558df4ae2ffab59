#include "DataPacket.h"

#include "DatabaseError.h"
#include "RowCodec.h"

#include <bit>
#include <cstring>
#include <string>

namespace ds {
namespace {

void putFixed8(ByteBuffer& buffer, std::uint64_t bits)
{
    rowcodec::putFixed8(buffer.grow(rowcodec::kFixed8Bytes), bits);
    buffer.commit(rowcodec::kFixed8Bytes);
}

} // namespace

PacketWriter::PacketWriter(const std::vector<FieldDesc>& columns, std::size_t expectedBytes)
    : columnCount_(columns.size())
{
    if (columns.empty())
        throw EDatabaseError("A data packet needs at least one column");
    if (columns.size() > rowcodec::kMaxColumns)
        throw EDatabaseError("A data packet holds at most " + std::to_string(rowcodec::kMaxColumns) + " columns");

    std::size_t headerBytes = rowcodec::kHeaderBytes + rowcodec::kRowCountsBytes;
    for (const FieldDesc& column : columns)
        headerBytes += rowcodec::kColumnFixedBytes + column.name.size();
    buffer_.reserve(std::max(expectedBytes, headerBytes + 4096));

    char* out = buffer_.grow(rowcodec::kHeaderBytes);
    std::memcpy(out, kPacketMagic, sizeof kPacketMagic);
    rowcodec::putU16(out + 4, kPacketVersion);
    rowcodec::putU16(out + 6, 0);
    rowcodec::putU32(out + 8, std::uint32_t(columns.size()));
    buffer_.commit(rowcodec::kHeaderBytes);

    for (const FieldDesc& column : columns) {
        if (column.name.empty() || column.name.size() > rowcodec::kMaxNameBytes)
            throw EDatabaseError("Field name '" + column.name + "' cannot be written to a data packet");
        out = buffer_.grow(rowcodec::kColumnFixedBytes + column.name.size());
        rowcodec::putU16(out, std::uint16_t(column.name.size()));
        std::memcpy(out + 2, column.name.data(), column.name.size());
        out += 2 + column.name.size();
        out[0] = static_cast<char>(column.type);
        out[1] = static_cast<char>(column.attributes);
        rowcodec::putU32(out + 2, column.size);
        rowcodec::putU32(out + 6, column.codePage);
        buffer_.commit(rowcodec::kColumnFixedBytes + column.name.size());
    }

    rowCountOffset_ = buffer_.size();
    out = buffer_.grow(rowcodec::kRowCountsBytes);
    std::memset(out, 0, rowcodec::kRowCountsBytes); // rowCount and rowDataLength, filled in by finish()
    buffer_.commit(rowcodec::kRowCountsBytes);
    rowDataOffset_ = buffer_.size();
}

void PacketWriter::addInteger(std::int64_t value)
{
    putFixed8(buffer_, static_cast<std::uint64_t>(value));
    ++valuesInRow_;
}

void PacketWriter::addFloat(double value)
{
    putFixed8(buffer_, std::bit_cast<std::uint64_t>(value));
    ++valuesInRow_;
}

void PacketWriter::addBoolean(bool value)
{
    rowcodec::putBoolean(buffer_.grow(rowcodec::kBooleanBytes), value);
    buffer_.commit(rowcodec::kBooleanBytes);
    ++valuesInRow_;
}

void PacketWriter::addDateTime(core::DateTime value)
{
    putFixed8(buffer_, static_cast<std::uint64_t>(value.microseconds));
    ++valuesInRow_;
}

void PacketWriter::endRow()
{
    if (valuesInRow_ != columnCount_)
        throw EDatabaseError("A data packet row has " + std::to_string(valuesInRow_) + " values for "
                             + std::to_string(columnCount_) + " columns");
    valuesInRow_ = 0;
    ++rowCount_;
}

void PacketWriter::addEncodedRows(std::string_view rowData, std::uint64_t rowCount)
{
    if (valuesInRow_ != 0)
        throw EDatabaseError("Encoded rows cannot be added inside a row");
    buffer_.append(rowData.data(), rowData.size());
    rowCount_ += rowCount;
}

DataPacket PacketWriter::finish()
{
    if (valuesInRow_ != 0)
        throw EDatabaseError("A data packet cannot end inside a row");
    const std::uint64_t rowDataLength = buffer_.size() - rowDataOffset_;
    buffer_.append(kPacketEndMarker, rowcodec::kEndMarkerBytes);
    rowcodec::putU64(buffer_.data() + rowCountOffset_, rowCount_);
    rowcodec::putU64(buffer_.data() + rowCountOffset_ + 8, rowDataLength);
    buffer_.shrinkToFit();
    return DataPacket{std::move(buffer_)};
}

} // namespace ds
