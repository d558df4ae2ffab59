/*
 * Checks a packet from front to back and reports its columns and where its rows lie, without
 * decoding the values. readPacket reads header, column descriptions and counts through Cursor;
 * checkRows then steps through the row data by its length prefixes and can note where each row
 * begins. An end marker must close the packet exactly. Damage ends in fail, which throws
 * EDataPacketError. Row starts are pointers into the packet, so its bytes must outlive them.
 */
#include "DataPacket.h"

#include "DatabaseError.h"
#include "RowCodec.h"

#include "core/Invariant.h"

#include <algorithm>
#include <string>

namespace ds {
namespace {

constexpr std::uint8_t kKnownAttributes = faRequired | faReadOnly;

[[noreturn]] void fail(const std::string& problem)
{
    throw EDataPacketError("Invalid data packet: " + problem);
}

// Reads forward through the packet; every read checks the bytes left first.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}

    std::size_t pos() const { return pos_; }
    std::size_t left() const { return bytes_.size() - pos_; }

    const char* take(std::size_t count, const char* where)
    {
        // Compares with what is left instead of adding to pos_, a sum that could wrap. As pos_
        // never passes the end, left() cannot underflow.
        if (left() < count)
            fail(std::string("truncated in ") + where);
        const char* at = bytes_.data() + pos_;
        pos_ += count;
        return at;
    }
    std::uint8_t u8(const char* where) { return static_cast<std::uint8_t>(*take(1, where)); }
    std::uint16_t u16(const char* where) { return rowcodec::getU16(take(2, where)); }
    std::uint32_t u32(const char* where) { return rowcodec::getU32(take(4, where)); }
    std::uint64_t u64(const char* where) { return rowcodec::getU64(take(8, where)); }

private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
};

// Reads in the order of the bytes: name length (2), name, type (1), attributes (1), size (4), code
// page (4). Reordering the calls would misread everything after.
FieldDesc readColumn(Cursor& in, std::size_t index)
{
    constexpr const char* where = "column descriptions";
    const std::uint16_t nameLength = in.u16(where);
    if (nameLength == 0)
        fail("column " + std::to_string(index + 1) + " has no name");
    FieldDesc column;
    column.name.assign(in.take(nameLength, where), nameLength);
    const std::uint8_t type = in.u8(where);
    // Tested as a raw byte before the cast, so column.type holds only real enumerators.
    if (!isKnownFieldType(type))
        fail("unknown field type " + std::to_string(type) + " for column '" + column.name + "'");
    column.type = static_cast<FieldType>(type);
    column.attributes = in.u8(where);
    column.size = in.u32(where);
    column.codePage = in.u32(where);
    if (const std::string problem = columnProblem(column); !problem.empty())
        fail(problem);
    return column;
}

} // namespace

// Returns the problem as text instead of throwing, which leaves the kind of error to the caller;
// empty means none was found.
std::string columnProblem(const FieldDesc& column)
{
    if (!isKnownFieldType(static_cast<std::uint8_t>(column.type)))
        return "unknown field type " + std::to_string(int(column.type)) + " for column '" + column.name + "'";
    if (column.attributes & ~kKnownAttributes)
        return "unknown attributes " + std::to_string(column.attributes) + " for column '" + column.name + "'";
    // Code page 0 passes because it stands for the ANSI page chosen later. Other column types may
    // carry any number here.
    if (column.type == FieldType::String && column.codePage != 0 && !core::iconvName(column.codePage))
        return "unsupported code page " + std::to_string(column.codePage) + " for column '" + column.name + "'";
    return {};
}

namespace {

// Checks one value at `pos` of the row data and steps past it.
void checkValue(const unsigned char* data, std::size_t& pos, std::size_t end, std::uint64_t row,
                const FieldDesc& column, std::uint8_t fixedSize)
{
    // The varint: at most 10 bytes, and the 10th may only add the top bit.
    // Short values, by far the most, take one byte.
    ITEMLOAD_ASSERT(pos <= end);
    // Holds the payload size plus one: 0 is null, 1 an empty value, 4 a payload of 3 bytes.
    std::uint64_t length = 0;
    if (pos != end && data[pos] < rowcodec::kOneByteLengthLimit)
        length = data[pos++];
    else
        for (unsigned i = 0;; ++i) {
            if (pos == end)
                fail("truncated in row data");
            const unsigned char byte = data[pos++];
            // Nine bytes fill 9 × 7 = 63 bits, leaving one for the tenth. A tenth byte asking for
            // an eleventh is also above 1, so this test ends the loop too.
            if (i == rowcodec::kMaxVarint - 1 && byte > 1)
                fail("value length overflows in row " + std::to_string(row + 1));
            // Low bits come first: the bytes AC 02 give 44 + (2 << 7) = 300, a payload of 299
            // bytes.
            length |= std::uint64_t(byte & 0x7F) << (7 * i);
            if (byte < rowcodec::kOneByteLengthLimit)
                break;
        }
    if (length == 0)
        return; // null
    const std::uint64_t payload = length - 1;
    // Tested against the remainder, since pos + payload could wrap. Passing it also means the
    // later cast to size_t loses nothing.
    if (payload > end - pos)
        fail("value longer than the row data in row " + std::to_string(row + 1) + ", column '" + column.name + "'");
    // Zero marks texts and blobs, whose length is free. Nulls have returned already, so they are
    // accepted in fixed-size columns as well.
    if (fixedSize != 0) {
        if (payload != fixedSize)
            fail("wrong value length " + std::to_string(payload) + " for " + std::string(fieldTypeName(column.type))
                 + " column '" + column.name + "'");
        // The byte at pos exists: the payload is not empty and fits in the row data.
        if (column.type == FieldType::Boolean && data[pos] > 1)
            fail("bad Boolean value in column '" + column.name + "'");
    }
    pos += static_cast<std::size_t>(payload);
    ITEMLOAD_ASSERT(pos <= end);
}

// Walks every value of the row data, which spans [begin, end) of the packet.
void checkRows(std::string_view packet, std::size_t begin, std::size_t end, std::uint64_t rowCount,
               const std::vector<FieldDesc>& columns, std::vector<const char*>* rowStarts)
{
    const std::size_t columnCount = columns.size();
    std::vector<std::uint8_t> fixedSizes(columnCount);
    bool anyFixed = false;
    for (std::size_t c = 0; c < columnCount; ++c) {
        fixedSizes[c] = static_cast<std::uint8_t>(rowcodec::fixedPayloadSize(columns[c].type));
        anyFixed = anyFixed || fixedSizes[c] != 0;
    }
    // A row of texts and blobs whose lengths all take one byte spans at most
    // kMaxShortValueBytes a value: with that much left, its lengths need no bounds checks.
    const std::size_t shortRowBytes = anyFixed ? std::size_t(-1) : rowcodec::kMaxShortValueBytes * columnCount;

    const unsigned char* const data = reinterpret_cast<const unsigned char*>(packet.data());
    std::size_t pos = begin;
    if (rowStarts) // every row takes at least a byte a column, so a hostile count cannot make this huge
        rowStarts->reserve(
            std::size_t(std::min<std::uint64_t>(rowCount, (end - begin) / std::max<std::size_t>(columnCount, 1))));
    for (std::uint64_t row = 0; row < rowCount; ++row) {
        if (rowStarts)
            rowStarts->push_back(packet.data() + pos);
        std::size_t c = 0;
        // With a fixed-size column, shortRowBytes is the largest size_t, which the remainder
        // cannot reach, so whole rows go through checkValue and its size tests.
        if (end - pos >= shortRowBytes)
            for (; c < columnCount; ++c) {
                ITEMLOAD_ASSERT(fixedSizes[c] == 0);
                ITEMLOAD_ASSERT(pos <= end && end - pos >= rowcodec::kMaxShortValueBytes * (columnCount - c));
                const std::size_t length = data[pos];
                // Neither pos nor c has moved past this value, so the second loop starts on it and
                // finishes the row.
                if (length >= rowcodec::kOneByteLengthLimit)
                    break; // a longer value: checked in full below
                // Must step as far as checkValue would: length 4 covers 4 bytes, prefix included,
                // while 0 and 1 cover one.
                pos += rowcodec::shortValueBytes(length);
            }
        for (; c < columnCount; ++c)
            checkValue(data, pos, end, row, columns[c], fixedSizes[c]);
    }
    // Catches a row count that is too low, which would leave bytes no row claims.
    if (pos != end)
        fail("row data length does not match its rows");
}

} // namespace

PacketContents readPacket(std::string_view packet, std::vector<const char*>* rowStarts)
{
    Cursor in(packet);
    constexpr std::string_view magic(kPacketMagic, sizeof kPacketMagic);
    // The length test comes first, so a packet too short for the magic reports "bad magic", not a
    // truncation.
    if (in.left() < magic.size() || std::string_view(in.take(magic.size(), "header"), magic.size()) != magic)
        fail("bad magic");
    const std::uint16_t version = in.u16("header");
    if (version != kPacketVersion)
        fail("unsupported version " + std::to_string(version));
    const std::uint16_t flags = in.u16("header");
    if (flags != 0)
        fail("unsupported flags " + std::to_string(flags));
    const std::uint32_t columnCount = in.u32("header");
    // Also keeps the division by columnCount further down from dividing by zero.
    if (columnCount == 0)
        fail("no columns");
    if (columnCount > rowcodec::kMaxColumns)
        fail("too many columns (" + std::to_string(columnCount) + ")");

    PacketContents contents;
    // A count of descriptions beyond what is left is damage, not a reason to reserve.
    if (columnCount > in.left() / rowcodec::kMinColumnBytes)
        fail("truncated in column descriptions");
    contents.columns.reserve(columnCount);
    for (std::uint32_t c = 0; c < columnCount; ++c)
        contents.columns.push_back(readColumn(in, c));

    contents.rowCount = in.u64("row counts");
    const std::uint64_t rowDataLength = in.u64("row counts");
    // Bounds the length by a size_t, so its casts below are lossless.
    if (rowDataLength > in.left())
        fail("truncated in row data");
    // Every value takes at least one byte.
    if (contents.rowCount > rowDataLength / columnCount)
        fail("row count " + std::to_string(contents.rowCount) + " does not match the row data");
    // Taken before the cursor steps over the rows, so it marks their first byte.
    contents.rowDataOffset = in.pos();
    contents.rowDataLength = static_cast<std::size_t>(rowDataLength);

    if (rowStarts) {
        // A reused vector starts empty. The row count has been bounded by now: 10 bytes in 3
        // columns allow at most 3 rows. If a later check throws, the vector may hold only some of
        // the starts.
        rowStarts->clear();
        rowStarts->reserve(static_cast<std::size_t>(contents.rowCount));
    }
    const std::size_t rowDataEnd = contents.rowDataOffset + contents.rowDataLength;
    checkRows(packet, contents.rowDataOffset, rowDataEnd, contents.rowCount, contents.columns, rowStarts);
    // checkRows walked with a position of its own, so the cursor still has to step over the rows
    // to reach the end marker.
    in.take(contents.rowDataLength, "row data");

    constexpr std::string_view endMarker(kPacketEndMarker, rowcodec::kEndMarkerBytes);
    if (in.left() < endMarker.size()
        || std::string_view(in.take(endMarker.size(), "end marker"), endMarker.size()) != endMarker)
        fail("missing end marker");
    if (in.left() != 0)
        fail(std::to_string(in.left()) + " bytes after the end marker");
    return contents;
}

} // namespace ds
