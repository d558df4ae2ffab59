#include "DataPacket.h"

#include "DatabaseError.h"
#include "RowCodec.h"

#include <bit>
#include <string>

namespace ds {
namespace {

constexpr std::size_t kMaxColumns = 65535;
constexpr std::size_t kColumnFixedBytes = 2 + 1 + 1 + 4 + 4;

void putFixed(ByteBuffer& buffer, std::uint64_t bits)
{
    char* out = buffer.grow(9);
    out[0] = 9; // varint of payload length 8, plus one
    rowcodec::putU64(out + 1, bits);
    buffer.commit(9);
}

} // namespace

PacketWriter::PacketWriter(const std::vector<FieldDesc>& columns, std::size_t expectedBytes)
    : columnCount_(columns.size())
{
    if (columns.empty())
        throw EDatabaseError("A data packet needs at least one column");
    if (columns.size() > kMaxColumns)
        throw EDatabaseError("A data packet holds at most " + std::to_string(kMaxColumns) + " columns");

    std::size_t headerBytes = 12 + 16;
    for (const FieldDesc& column : columns)
        headerBytes += kColumnFixedBytes + column.name.size();
    buffer_.reserve(std::max(expectedBytes, headerBytes + 4096));

    char* out = buffer_.grow(12);
    std::memcpy(out, kPacketMagic, 4);
    rowcodec::putU16(out + 4, kPacketVersion);
    rowcodec::putU16(out + 6, 0);
    rowcodec::putU32(out + 8, std::uint32_t(columns.size()));
    buffer_.commit(12);

    for (const FieldDesc& column : columns) {
        if (column.name.empty() || column.name.size() > 0xFFFF)
            throw EDatabaseError("Field name '" + column.name + "' cannot be written to a data packet");
        out = buffer_.grow(kColumnFixedBytes + column.name.size());
        rowcodec::putU16(out, std::uint16_t(column.name.size()));
        std::memcpy(out + 2, column.name.data(), column.name.size());
        out += 2 + column.name.size();
        out[0] = static_cast<char>(column.type);
        out[1] = static_cast<char>(column.attributes);
        rowcodec::putU32(out + 2, column.size);
        rowcodec::putU32(out + 6, column.codePage);
        buffer_.commit(kColumnFixedBytes + column.name.size());
    }

    rowCountOffset_ = buffer_.size();
    out = buffer_.grow(16);
    std::memset(out, 0, 16); // rowCount and rowDataLength, filled in by finish()
    buffer_.commit(16);
    rowDataOffset_ = buffer_.size();
}

void PacketWriter::addInteger(std::int64_t value)
{
    putFixed(buffer_, static_cast<std::uint64_t>(value));
    ++valuesInRow_;
}

void PacketWriter::addFloat(double value)
{
    putFixed(buffer_, std::bit_cast<std::uint64_t>(value));
    ++valuesInRow_;
}

void PacketWriter::addBoolean(bool value)
{
    char* out = buffer_.grow(2);
    out[0] = 2;
    out[1] = value ? 1 : 0;
    buffer_.commit(2);
    ++valuesInRow_;
}

void PacketWriter::addDateTime(core::DateTime value)
{
    putFixed(buffer_, static_cast<std::uint64_t>(value.microseconds));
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
    buffer_.append(kPacketEndMarker, 4);
    rowcodec::putU64(buffer_.data() + rowCountOffset_, rowCount_);
    rowcodec::putU64(buffer_.data() + rowCountOffset_ + 8, rowDataLength);
    buffer_.shrinkToFit();
    return DataPacket{std::move(buffer_)};
}

} // namespace ds
