/*
 * Checks the binary data packet from both ends: rows go through PacketWriter and come back through
 * readPacket and TClientDataSet, while packets assembled byte by byte probe what the reader
 * accepts and refuses. RawPacket starts out as a valid packet; a table entry changes it, bytes()
 * serializes it, and expectRefused or the boundary test hands the result to the reader. Truncation
 * and seeded random damage reach places the tables do not name. In the row encoding spelled out
 * here a value starts with a varint holding its payload length plus one, and zero stands for null,
 * so \x03 precedes two bytes.
 */
#include "DataSetTestSupport.h"

#include "dataset/ClientDataSet.h"
#include "dataset/RowCodec.h"

#include <functional>
#include <limits>
#include <optional>
#include <random>

using namespace ds;
using core::Variant;
using dstest::Row;

namespace {

// Shared by the round-trip, truncation and random-damage tests. Between them the columns carry a
// size, two attributes and a second code page, so comparisons of column descriptions have more
// than defaults to compare.
const std::vector<FieldDesc> kAllTypes = {
    {"w", FieldType::WideString, 0, 0, core::kCodePageUtf8},
    {"s", FieldType::String, 20, faRequired, core::kCodePageBig5},
    {"i", FieldType::Integer, 0, 0, core::kCodePageUtf8},
    {"f", FieldType::Float, 0, faReadOnly, core::kCodePageUtf8},
    {"b", FieldType::Boolean, 0, 0, core::kCodePageUtf8},
    {"d", FieldType::DateTime, 0, 0, core::kCodePageUtf8},
    {"x", FieldType::Blob, 0, 0, core::kCodePageUtf8},
};

// One row of awkward values, one of nulls, one of mostly empty or zero values, which must stay
// distinct from null. The null row leaves the faRequired column null as well, and the packet is
// still expected to load. The text of 300 characters needs a two-byte length: 301 is written as
// \xAD\x02. The first blob is built with an explicit length because it begins with a NUL.
const std::vector<Row> kAllTypesRows = {
    {Variant::unicode("結束 done"), Variant::ansi("\xB5\xB2\xA7\xF4", core::kCodePageBig5),
     Variant::integer(std::numeric_limits<std::int64_t>::min()), Variant::floating(-0.1), Variant::boolean(true),
     Variant::dateTime(core::fromCivil({1899, 12, 30, 23, 59, 58, 123456})),
     Variant::bytes(std::string("\x00\xFF\x01", 3))},
    {Variant(), Variant(), Variant(), Variant(), Variant(), Variant(), Variant()},
    {Variant::unicode(std::string(300, 'z')), Variant::ansi("", core::kCodePageBig5), Variant::integer(42),
     Variant::floating(1e300), Variant::boolean(false), Variant::dateTime(core::DateTime{0}), Variant::bytes("")},
};

// Walks the dataset with its own cursor, since Fields() gives the values of the current record.
// The cursor ends up past the last row, so a caller that needs a position has to set it again.
void expectRows(TClientDataSet& dataSet, const std::vector<Row>& rows)
{
    // A wrong count ends this helper before any row is indexed, but ASSERT_EQ returns from the
    // helper only: the calling test goes on.
    ASSERT_EQ(dataSet.RecordCount(), rows.size());
    dataSet.First();
    for (std::size_t r = 0; r < rows.size(); ++r, dataSet.Next())
        for (std::size_t c = 0; c < rows[r].size(); ++c)
            EXPECT_EQ(dataSet.Fields()[c].Value(), rows[r][c]) << "row " << r << ", column " << c;
}

TEST(DataPacketTest, EveryTypeAndNullsSurviveTheRoundTrip)
{
    const DataPacket packet = dstest::packetOf(kAllTypes, kAllTypesRows);
    std::vector<const char*> rowStarts;
    // The row starts are pointers into the packet's own bytes, not offsets, as the comparison with
    // data() + rowDataOffset shows. The packet therefore has to outlive rowStarts.
    const PacketContents contents = readPacket(packet.bytes(), &rowStarts);
    EXPECT_EQ(contents.columns, kAllTypes);
    EXPECT_EQ(contents.rowCount, 3u);
    ASSERT_EQ(rowStarts.size(), 3u);
    EXPECT_EQ(rowStarts[0], packet.bytes().data() + contents.rowDataOffset);

    TClientDataSet first;
    first.SetData(dstest::packetOfBytes(packet.bytes()));
    EXPECT_EQ(first.FieldDefs(), kAllTypes);
    expectRows(first, kAllTypesRows);

    // The dataset's own packet reads back the same.
    TClientDataSet second;
    // Reading values back from the first dataset would not show whether Data() produces a valid
    // packet; loading it into a second one does.
    second.SetData(first.Data());
    EXPECT_EQ(second.FieldDefs(), kAllTypes);
    expectRows(second, kAllTypesRows);
}

TEST(DataPacketTest, ResultWithoutRowsKeepsItsColumns)
{
    // Active with no rows is a state of its own: Bof and Eof are both true and RecNo is -1, while
    // the columns remain, also in the packet the dataset gives back.
    TClientDataSet dataSet;
    dataSet.SetData(dstest::packetOf(kAllTypes, {}));
    EXPECT_TRUE(dataSet.Active());
    EXPECT_EQ(dataSet.Fields().Count(), kAllTypes.size());
    EXPECT_EQ(dataSet.RecordCount(), 0u);
    EXPECT_EQ(dataSet.RecNo(), -1);
    EXPECT_TRUE(dataSet.Eof());
    EXPECT_TRUE(dataSet.Bof());
    EXPECT_EQ(readPacket(dataSet.Data().bytes()).columns, kAllTypes);
}

TEST(DataPacketTest, WriterRefusesRowsOfTheWrongWidthAndPacketsWithoutColumns)
{
    EXPECT_THROW(PacketWriter({}), EDatabaseError);

    PacketWriter writer({{"a", FieldType::Integer}, {"b", FieldType::Integer}});
    // One value for two columns: both endRow and finish refuse the half-filled row, and neither
    // refusal discards it. The second value then completes the same row, so the finished packet
    // counts one row, not two.
    writer.addInteger(1);
    EXPECT_THROW(writer.endRow(), EDatabaseError);
    EXPECT_THROW(writer.finish(), EDatabaseError);
    writer.addInteger(2);
    writer.endRow();
    EXPECT_EQ(readPacket(writer.finish().bytes()).rowCount, 1u);

    // What a reader would refuse, the writer does not write: its packets are taken over unchecked.
    EXPECT_THROW(PacketWriter({{"s", FieldType::String, 0, 0, 4242}}), EDatabaseError);
    EXPECT_THROW(PacketWriter({{"a", FieldType::Integer, 0, 0x80}}), EDatabaseError);
    EXPECT_THROW(PacketWriter({{"a", static_cast<FieldType>(99)}}), EDatabaseError);
}

// Rows go into blocks that never move: a row that does not fit the rest of one
// moves whole to the next, however it was written, and a row larger than a block gets one of its own.
TEST(DataPacketTest, RowsCrossingBlocksArriveWhole)
{
    const std::vector<FieldDesc> columns
        = {{"a", FieldType::WideString}, {"n", FieldType::Integer}, {"b", FieldType::WideString}};
    std::vector<Row> rows;
    // Texts of 700 to 712 bytes vary the row size so that block ends fall at different points
    // within a row. Rows 999, 1999 and 2999 add a text of 5 MiB; their numbers are odd, so they
    // take the addEncodedRow path below.
    for (int i = 0; i < 3000; ++i)
        rows.push_back({Variant::unicode(std::string(700 + i % 13, char('a' + i % 26))), Variant::integer(i),
                        i % 1000 == 999 ? Variant::unicode(std::string(5 << 20, 'L')) : Variant()});
    PacketWriter writer(columns);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (r % 2 == 0) { // value by value
            writer.addText(rows[r][0].rawText());
            writer.addInteger(rows[r][1].integerValue());
            if (rows[r][2].isNull())
                writer.addNull();
            else
                writer.addText(rows[r][2].rawText());
            writer.endRow();
        } else { // as a record store holds it
            // A one-row dataset turns the row into its encoded form, so the test need not build
            // the encoding itself.
            TClientDataSet one;
            one.SetData(dstest::packetOf(columns, {rows[r]}));
            const DataPacket single = one.Data();
            const PacketContents contents = readPacket(single.bytes());
            // Only the row data is handed over, without header, counts or end marker. For a
            // single-row packet that range is exactly one encoded row.
            writer.addEncodedRow(single.bytes().substr(contents.rowDataOffset, contents.rowDataLength));
        }
    }
    DataPacket packet = writer.finish();
    EXPECT_EQ(readPacket(packet.bytes()).rowCount, rows.size());
    TClientDataSet dataSet;
    dataSet.SetData(std::move(packet));
    expectRows(dataSet, rows);
}

// --- damaged packets ------------------------------------------------------------

// A packet spelled out part by part, so that each case can damage one part.
struct RawColumn {
    // The member order matters: the tables build columns by position, as in {"n", 3}, and leave
    // the rest at their defaults.
    std::string name;
    std::uint8_t type;
    std::uint8_t attributes = 0;
    std::uint32_t size = 0;
    std::uint32_t codePage = core::kCodePageUtf8;
};

// The defaults form a valid packet, so a case changes only what it is about. Columns and row data
// are independent members: a case that replaces the columns also has to supply rows that fit them,
// unless the mismatch is the point.
struct RawPacket {
    std::string magic = "ILDP";
    std::uint16_t version = 1;
    std::uint16_t flags = 0;
    std::vector<RawColumn> columns = {{"name", 1}, {"n", 3}, {"flag", 5}};
    std::optional<std::uint32_t> columnCount; // what the header claims, when not columns.size()
    // Must agree with rowData below, which holds 14 bytes for the first row (3 + 9 + 2) and 12 for
    // the second (1 + 9 + 2). The literals there are split after \x03 because a hex escape would
    // otherwise swallow the letters a and b, and their lengths are given because they contain
    // NULs.
    std::uint64_t rowCount = 2;
    // Two rows: "ab", 7, true / null, 8 bytes, false.
    std::string rowData = std::string("\x03"
                                      "ab"
                                      "\x09\x07\0\0\0\0\0\0\0"
                                      "\x02\x01",
                                      14)
        + std::string("\x00"
                      "\x09\x08\0\0\0\0\0\0\0"
                      "\x02\x00",
                      12);
    // When set, replaces the true size of rowData in the header; the row data itself is still
    // written whole.
    std::optional<std::uint64_t> rowDataLength;
    std::string endMarker = "PDLI";
    std::string trailing;

    // Writes the parts in packet order without checking anything, so contradictory members come
    // out as a contradictory packet. Rows, end marker and trailing bytes follow the two 8-byte
    // counts directly.
    std::string bytes() const
    {
        std::string out = magic;
        put(out, version, 2);
        put(out, flags, 2);
        put(out, columnCount.value_or(std::uint32_t(columns.size())), 4);
        for (const RawColumn& column : columns) {
            put(out, column.name.size(), 2);
            out += column.name;
            put(out, column.type, 1);
            put(out, column.attributes, 1);
            put(out, column.size, 4);
            put(out, column.codePage, 4);
        }
        put(out, rowCount, 8);
        put(out, rowDataLength.value_or(rowData.size()), 8);
        return out + rowData + endMarker + trailing;
    }

    // Appends the lowest `bytes` bytes of value, least significant first: put(out, 258, 2) gives
    // \x02\x01. Higher bytes are dropped silently. At most 8 may be asked for, since shifting a
    // 64-bit value by 64 or more is undefined.
    static void put(std::string& out, std::uint64_t value, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            out.push_back(static_cast<char>(value >> (8 * i)));
    }
};

// Row data of `rows` rows, each the values given, in the row encoding.
std::string repeatedRows(const std::vector<std::string>& values, int rows)
{
    // The values are expected to carry their length prefix already; they are joined as they are.
    std::string row;
    for (const std::string& value : values)
        row += value;
    std::string out;
    for (int i = 0; i < rows; ++i)
        out += row;
    return out;
}

// Texts only, six rows of a 120-byte text and a 20-byte blob: rows that the reader
// checks the quick way, with no bounds check per value, while 254 bytes are left.
// A row is longer than 127 bytes, so that a bound of one value too few would let
// the quick way step past the row data's end.
void textRows(RawPacket& p)
{
    // The row data is 6 * 142 = 852 bytes. Five rows start with 852 down to 284 bytes left and so
    // meet the limit of 254, which is two values of at most 1 + 126 bytes. The sixth starts with
    // 142 left and gets the careful check; a limit of 127 would have let it through the quick way.
    p.columns = {{"a", 1}, {"b", 7}};
    p.rowCount = 6;
    // \x79 is 121 for 120 bytes of text, and \x15 is 21 for 20 bytes of blob.
    p.rowData = repeatedRows({"\x79" + std::string(120, 'a'), "\x15" + std::string(20, 'b')}, 6);
}
// Lets a case address a byte in a given row: two one-byte lengths and their payloads, 142 bytes in
// all. Changing the values in textRows means changing this too.
constexpr std::size_t kTextRowBytes = 1 + 120 + 1 + 20;

// A fixed-size column before a text column, in rows enough for the quick way if
// the fixed-size column were overlooked.
void integerThenText(RawPacket& p)
{
    // Rows of 9 + 11 = 20 bytes, 600 in all, leave far more than 254 bytes for the first rows. The
    // size of the column therefore stays the only thing that keeps them from the quick way.
    p.columns = {{"n", 3}, {"name", 1}};
    p.rowCount = 30;
    p.rowData = repeatedRows({std::string("\x09\x07\0\0\0\0\0\0\0", 9), "\x0B" + std::string(10, 'x')}, 30);
}

// One way to spoil a packet. The function receives a fresh RawPacket each time, so cases do not
// affect one another and their order is free.
struct DamageCase {
    const char* name;
    std::function<void(RawPacket&)> damage;
    const char* message; // the whole message, or empty when any packet error will do
};

// Whole messages are compared because they tell which check refused the packet. A claim of 3 rows
// over 26 bytes is plausible at one byte per value, so it fails only when the rows run out,
// whereas 2^62 rows are refused for the count itself. Cases with an empty message leave open which
// check comes first.
const DamageCase kDamage[] = {
    {"bad magic", [](RawPacket& p) { p.magic = "ILDQ"; }, "Invalid data packet: bad magic"},
    {"no magic",
     [](RawPacket& p) {
         p = RawPacket();
         p.magic = "";
     },
     ""},
    {"unknown version", [](RawPacket& p) { p.version = 7; }, "Invalid data packet: unsupported version 7"},
    {"version zero", [](RawPacket& p) { p.version = 0; }, "Invalid data packet: unsupported version 0"},
    {"flags", [](RawPacket& p) { p.flags = 1; }, "Invalid data packet: unsupported flags 1"},
    {"no columns",
     [](RawPacket& p) {
         // The rows go too, so that the missing columns are the only thing left to object to.
         p.columns.clear();
         p.rowCount = 0;
         p.rowData.clear();
     },
     "Invalid data packet: no columns"},
    {"too many columns", [](RawPacket& p) { p.columnCount = 70000; }, "Invalid data packet: too many columns (70000)"},
    {"column count past the end", [](RawPacket& p) { p.columnCount = 65535; },
     "Invalid data packet: truncated in column descriptions"},
    {"one column more than described", [](RawPacket& p) { p.columnCount = 4; }, ""},
    {"empty column name", [](RawPacket& p) { p.columns[1].name = ""; }, "Invalid data packet: column 2 has no name"},
    {"unknown field type",
     [](RawPacket& p) {
         p.columns[0].type = 9;
         p.columns[0].name = "x";
     },
     "Invalid data packet: unknown field type 9 for column 'x'"},
    {"field type zero", [](RawPacket& p) { p.columns[1].type = 0; },
     "Invalid data packet: unknown field type 0 for column 'n'"},
    {"unknown attributes", [](RawPacket& p) { p.columns[1].attributes = 0x80; },
     "Invalid data packet: unknown attributes 128 for column 'n'"},
    {"unknown code page",
     [](RawPacket& p) {
         // The code page is checked on a column of type 2; the boundary test shows the same 12345
         // being accepted on a column of type 1.
         p.columns[0].type = 2;
         p.columns[0].codePage = 12345;
     },
     "Invalid data packet: unsupported code page 12345 for column 'name'"},
    {"more rows than data", [](RawPacket& p) { p.rowCount = 3; }, "Invalid data packet: truncated in row data"},
    {"absurd row count", [](RawPacket& p) { p.rowCount = std::uint64_t(1) << 62; },
     "Invalid data packet: row count 4611686018427387904 does not match the row data"},
    {"fewer rows than data", [](RawPacket& p) { p.rowCount = 1; },
     "Invalid data packet: row data length does not match its rows"},
    {"row data length past the end", [](RawPacket& p) { p.rowDataLength = ~std::uint64_t(0); },
     "Invalid data packet: truncated in row data"},
    {"row data length short by one", [](RawPacket& p) { p.rowDataLength = p.rowData.size() - 1; }, ""},
    {"value length past the row data",
     [](RawPacket& p) {
         p.rowCount = 1;
         // \x7F announces 126 bytes where two follow. Three bytes are still enough for one row of
         // three columns, so the row count is not what gets refused.
         p.rowData = std::string("\x7F"
                                 "ab",
                                 3);
     },
     "Invalid data packet: value longer than the row data in row 1, column 'name'"},
    {"huge value length",
     [](RawPacket& p) {
         p.rowCount = 1;
         // Nine bytes of seven bits each, all ones, make 2^63 - 1. The number fits 64 bits, so the
         // varint itself is valid and the refusal must come from comparing the length with what is
         // left, without a sum that could wrap.
         p.rowData = std::string("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x7F"
                                 "abc",
                                 12);
     },
     "Invalid data packet: value longer than the row data in row 1, column 'name'"},
    {"varint of eleven bytes",
     [](RawPacket& p) {
         p.rowCount = 1;
         // No byte among the eleven ends the varint, while ten bytes are the most a 64-bit value
         // can take.
         p.rowData = std::string(11, '\xFF') + "abc";
     },
     "Invalid data packet: value length overflows in row 1"},
    {"varint beyond 64 bits",
     [](RawPacket& p) {
         p.rowCount = 1;
         // The tenth byte starts at bit 63, so its value 2 would set bit 64. The same bytes with
         // \x01 at the end still fit and get a different message further down.
         p.rowData = std::string(9, '\x80') + "\x02" + "abc";
     },
     "Invalid data packet: value length overflows in row 1"},
    {"varint cut by the row data's end",
     [](RawPacket& p) {
         p.rowCount = 1;
         // Two nulls, then a length byte whose high bit promises another byte that the row data no
         // longer has.
         p.rowData = std::string("\x00\x00\x81", 3);
     },
     "Invalid data packet: truncated in row data"},
    {"short Integer payload",
     [](RawPacket& p) {
         p.rowCount = 1;
         // An empty text (\x01), then a length of 4 for the Integer column (\x05), then an empty
         // value to fill the row.
         p.rowData = std::string("\x01\x05\0\0\0\0\x01", 7);
     },
     "Invalid data packet: wrong value length 4 for Integer column 'n'"},
    {"long Boolean payload",
     [](RawPacket& p) {
         p.rowCount = 1;
         // \x03 announces two bytes for the Boolean. Both are 1, so the length is the only thing
         // wrong.
         p.rowData = std::string("\x01\x00\x03\x01\x01", 5);
     },
     "Invalid data packet: wrong value length 2 for Boolean column 'flag'"},
    {"Boolean neither 0 nor 1",
     [](RawPacket& p) {
         p.rowCount = 1;
         p.rowData = std::string("\x01\x00\x02\x07", 4);
     },
     "Invalid data packet: bad Boolean value in column 'flag'"},
    {"trailing bytes", [](RawPacket& p) { p.trailing = "!"; }, "Invalid data packet: 1 bytes after the end marker"},
    {"missing end marker", [](RawPacket& p) { p.endMarker = ""; }, "Invalid data packet: missing end marker"},
    {"wrong end marker", [](RawPacket& p) { p.endMarker = "PDLX"; }, "Invalid data packet: missing end marker"},

    // Texts only: the rows the quick way checks.
    {"one text column, its value one byte past the row data",
     [](RawPacket& p) {
         p.columns = {{"a", 1}};
         p.rowCount = 1;
         // \x04 announces three bytes and two follow, so the first byte missing would be that of
         // the end marker.
         p.rowData = "\x04"
                     "ab";
     },
     "Invalid data packet: value longer than the row data in row 1, column 'a'"},
    {"one text column, its value far past the row data",
     [](RawPacket& p) {
         p.columns = {{"a", 1}};
         p.rowCount = 2;
         // The first row is valid; the length in the second announces 126 bytes with two left, and
         // the message must name row 2.
         p.rowData = "\x02"
                     "a"
                     "\x7F"
                     "ab";
     },
     "Invalid data packet: value longer than the row data in row 2, column 'a'"},
    {"text rows undamaged, one more claimed",
     [](RawPacket& p) {
         textRows(p);
         p.rowCount = 7;
     },
     "Invalid data packet: truncated in row data"},
    {"text rows undamaged, one fewer claimed",
     [](RawPacket& p) {
         textRows(p);
         p.rowCount = 5;
     },
     "Invalid data packet: row data length does not match its rows"},
    {"text rows, the last value one byte past the row data",
     [](RawPacket& p) {
         textRows(p);
         // Offset 5 * 142 + 121 = 831 is the length byte of the blob in the last row. \x16
         // announces 21 bytes instead of 20, so the value would reach one byte into the end
         // marker.
         p.rowData[5 * kTextRowBytes + 121] = '\x16';
     },
     "Invalid data packet: value longer than the row data in row 6, column 'b'"},
    {"text rows, a long length in the first row",
     [](RawPacket& p) {
         textRows(p);
         // Together with the next line this turns the first length into the two bytes \xE5\x7F:
         // 101 + 127 * 128 = 16357, a payload of 16356 bytes in 853 bytes of row data. Plenty of
         // bytes are left at this point, so the quick way has to notice the long length itself.
         p.rowData.insert(0, 1, '\xE5');
         p.rowData[1] = '\x7F';
     },
     "Invalid data packet: value longer than the row data in row 1, column 'a'"},
    {"text rows, a long length cut by the row data's end",
     [](RawPacket& p) {
         textRows(p);
         p.rowCount = 7;
         p.rowData += "\x00\x81";
     },
     "Invalid data packet: truncated in row data"},
    {"short Integer payload before a text column",
     [](RawPacket& p) {
         integerThenText(p);
         // Nine bytes become five: \x05 and a payload of 4. The following text still starts where
         // the shorter value ends, so only the Integer's length is wrong.
         p.rowData.replace(0, 9, std::string("\x05\x07\0\0\0", 5));
     },
     "Invalid data packet: wrong value length 4 for Integer column 'n'"},
    {"Boolean neither 0 nor 1 before a text column",
     [](RawPacket& p) {
         p.columns = {{"flag", 5}, {"name", 1}};
         p.rowCount = 30;
         const std::string name = "\x0B" + std::string(10, 'x');
         // The bad row is written by hand and 29 good ones follow, 30 rows of 13 bytes as rowCount
         // says. The 390 bytes would be enough for the quick way.
         p.rowData = "\x02\x07" + name + repeatedRows({"\x02\x01", name}, 29);
     },
     "Invalid data packet: bad Boolean value in column 'flag'"},

    // The first value past each field's last valid one (BoundaryValuesAreAccepted has those).
    {"version one past", [](RawPacket& p) { p.version = 2; }, "Invalid data packet: unsupported version 2"},
    {"one column too many",
     [](RawPacket& p) {
         // All 65536 columns are really described, so the packet is refused for their number and
         // not for being cut short.
         p.columns.assign(65536, RawColumn{"c", 1});
         p.rowCount = 0;
         p.rowData.clear();
     },
     "Invalid data packet: too many columns (65536)"},
    {"field type one past the last", [](RawPacket& p) { p.columns[1].type = 8; },
     "Invalid data packet: unknown field type 8 for column 'n'"},
    {"attributes one past the known", [](RawPacket& p) { p.columns[1].attributes = 4; },
     "Invalid data packet: unknown attributes 4 for column 'n'"},
    {"Integer payload a byte short",
     [](RawPacket& p) {
         p.rowCount = 1;
         // \x08 announces 7 bytes and 7 follow, after an empty text and before an empty last
         // value. The case below does the same with 9 bytes, to pin the length to exactly 8.
         p.rowData = std::string("\x01\x08\0\0\0\0\0\0\0\x01", 10);
     },
     "Invalid data packet: wrong value length 7 for Integer column 'n'"},
    {"Integer payload a byte long",
     [](RawPacket& p) {
         p.rowCount = 1;
         p.rowData = std::string("\x01\x0A\0\0\0\0\0\0\0\0\0\x01", 12);
     },
     "Invalid data packet: wrong value length 9 for Integer column 'n'"},
    {"empty Boolean payload",
     [](RawPacket& p) {
         p.rowCount = 1;
         p.rowData = std::string("\x00\x00\x01", 3);
     },
     "Invalid data packet: wrong value length 0 for Boolean column 'flag'"},
    {"Boolean one past true",
     [](RawPacket& p) {
         p.rowCount = 1;
         p.rowData = std::string("\x01\x00\x02\x02", 4);
     },
     "Invalid data packet: bad Boolean value in column 'flag'"},
    {"one row more than nulls can make",
     [](RawPacket& p) {
         p.rowCount = 3;
         // Even a null takes a byte, so three rows of three columns need at least 9 bytes. These 6
         // make two rows, which the boundary test accepts.
         p.rowData = std::string(6, '\0');
     },
     "Invalid data packet: row count 3 does not match the row data"},
    {"varint whose tenth byte adds only the top bit",
     [](RawPacket& p) {
         p.rowCount = 1;
         // The value is exactly 2^63, the top bit of a 64-bit number. It is a valid varint with an
         // impossible length, so the message speaks of the value and not of an overflow.
         p.rowData = std::string(9, '\x80') + "\x01" + "abc";
     },
     "Invalid data packet: value longer than the row data in row 1, column 'name'"},
    {"one-byte length one past the row data",
     [](RawPacket& p) {
         p.columns = {{"a", 1}};
         p.rowCount = 1;
         // \x7F announces 126 bytes and 125 follow. The boundary test has the same length with its
         // last byte present.
         p.rowData = "\x7F" + std::string(125, 'a');
     },
     "Invalid data packet: value longer than the row data in row 1, column 'a'"},
};

// A dataset open on rows, which a refused packet must leave closed with nothing in it.
void expectClosedAndEmpty(TClientDataSet& dataSet)
{
    EXPECT_FALSE(dataSet.Active());
    EXPECT_EQ(dataSet.Fields().Count(), 0u);
    EXPECT_TRUE(dataSet.FieldDefs().empty());
    // The text begins with the dataset's name, so a caller has to have named its dataset cd1.
    dstest::expectDatabaseError([&] { dataSet.Append(); }, "cd1: Cannot perform this operation on a closed dataset");
}

// Puts the same bytes through readPacket, to check the message, and through SetData, to check what
// a refusal leaves behind. An empty message checks only the exception type; an exception of
// another type escapes and fails the test.
void expectRefused(std::string_view bytes, const std::string& message)
{
    // An exact-size copy, so that a read past the end is caught by the sanitizer build.
    const ByteBuffer exact(bytes.data(), bytes.size());
    try {
        readPacket(exact.view());
        ADD_FAILURE() << "packet accepted";
    } catch (const EDataPacketError& error) {
        if (!message.empty()) {
            EXPECT_EQ(std::string(error.what()), message);
        }
    }

    TClientDataSet dataSet;
    dataSet.SetName("cd1");
    // The old column and row make the check afterwards mean something: a dataset that had never
    // been open would pass it without SetData clearing anything.
    dataSet.SetData(dstest::packetOf({{"old", FieldType::Integer}}, {{Variant::integer(1)}}));
    EXPECT_THROW(dataSet.SetData(dstest::packetOfBytes(bytes)), EDataPacketError);
    expectClosedAndEmpty(dataSet);
}

TEST(DataPacketTest, UndamagedRawPacketIsAccepted)
{
    // The bases of the damage table must themselves be valid, or every case would pass for nothing.
    TClientDataSet dataSet;
    dataSet.SetData(dstest::packetOfBytes(RawPacket().bytes()));
    ASSERT_EQ(dataSet.RecordCount(), 2u);
    EXPECT_EQ(dataSet.CellText(0, 0), "ab");
    EXPECT_EQ(dataSet.CellText(0, 1), "7");
    EXPECT_EQ(dataSet.CellText(1, 1), "8");
    EXPECT_EQ(dataSet.CellText(1, 2), "False");

    RawPacket texts;
    textRows(texts);
    // The same dataset is loaded again without closing it, so each load also has to replace the
    // columns and rows of the one before.
    dataSet.SetData(dstest::packetOfBytes(texts.bytes()));
    ASSERT_EQ(dataSet.RecordCount(), 6u);
    EXPECT_EQ(dataSet.CellText(5, 0), std::string(120, 'a'));

    RawPacket mixed;
    integerThenText(mixed);
    dataSet.SetData(dstest::packetOfBytes(mixed.bytes()));
    ASSERT_EQ(dataSet.RecordCount(), 30u);
    EXPECT_EQ(dataSet.CellText(0, 0), "7");
    EXPECT_EQ(dataSet.CellText(29, 1), std::string(10, 'x'));
}

// The last valid value of each field the reader checks; DamagedPacketsAreRefused has
// the first invalid ones.
TEST(DataPacketTest, BoundaryValuesAreAccepted)
{
    // `rows` is the row count readPacket must report for the changed packet.
    struct BoundaryCase {
        const char* name;
        std::function<void(RawPacket&)> change;
        std::uint64_t rows;
    };
    const BoundaryCase cases[] = {
        {"the last column there may be",
         [](RawPacket& p) {
             p.columns.assign(65535, RawColumn{"c", 1});
             p.rowCount = 0;
             p.rowData.clear();
         },
         0},
        {"the last field type", [](RawPacket& p) { p.columns[0].type = 7; }, 2},
        {"every known attribute", [](RawPacket& p) { p.columns[1].attributes = 3; }, 2},
        {"a code page on a column it does not apply to", [](RawPacket& p) { p.columns[0].codePage = 12345; }, 2},
        {"Float and DateTime payloads of 8 bytes",
         [](RawPacket& p) {
             p.columns = {{"f", 4}, {"d", 6}};
             p.rowCount = 1;
             // Each value is \x09 and 8 bytes, least significant first: the Float is 1.0 and the
             // DateTime payload the integer 1.
             p.rowData = std::string("\x09\0\0\0\0\0\0\xF0\x3F\x09\x01\0\0\0\0\0\0\0", 18);
         },
         1},
        {"as many null rows as the row data holds",
         [](RawPacket& p) {
             p.rowCount = 2;
             p.rowData = std::string(6, '\0');
         },
         2},
        {"the longest one-byte length, to the row data's last byte",
         [](RawPacket& p) {
             p.columns = {{"a", 1}};
             p.rowCount = 1;
             // 127 in one length byte means 126 bytes of payload, the most a one-byte length can
             // announce, and the last of them is the last byte of the row data.
             p.rowData = "\x7F" + std::string(126, 'a');
         },
         1},
        {"the shortest two-byte length",
         [](RawPacket& p) {
             p.columns = {{"a", 1}};
             p.rowCount = 1;
             // \x80\x01 is 128, a payload of 127 bytes: one more than a single length byte can
             // express.
             p.rowData = "\x80\x01" + std::string(127, 'a');
         },
         1},
        {"a redundant varint of ten bytes",
         [](RawPacket& p) {
             p.columns = {{"a", 1}};
             p.rowCount = 1;
             // \x83 carries the value 3, and the eight \x80 and the final zero add nothing, so the
             // payload is the two bytes "ab". Ten bytes are accepted although one would do.
             p.rowData = std::string("\x83") + std::string(8, '\x80') + std::string(1, '\0') + "ab";
         },
         1},
    };
    for (const BoundaryCase& c : cases) {
        SCOPED_TRACE(c.name);
        RawPacket packet;
        c.change(packet);
        const std::string bytes = packet.bytes();
        const ByteBuffer exact(bytes.data(), bytes.size());
        try {
            EXPECT_EQ(readPacket(exact.view()).rowCount, c.rows);
        } catch (const EDataPacketError& error) {
            // Catching the exception here turns it into a failure of this case, so the remaining
            // cases still run.
            ADD_FAILURE() << error.what();
        }
    }
}

TEST(DataPacketTest, DamagedPacketsAreRefusedAndLeaveTheDataSetClosed)
{
    for (const DamageCase& c : kDamage) {
        SCOPED_TRACE(c.name);
        RawPacket packet;
        c.damage(packet);
        // bytes() returns a temporary that lives until the call ends, which is long enough for the
        // view that expectRefused takes.
        expectRefused(packet.bytes(), c.message);
    }
}

TEST(DataPacketTest, EveryTruncationIsRefused)
{
    const DataPacket packet = dstest::packetOf(kAllTypes, kAllTypesRows);
    const std::string_view bytes = packet.bytes();
    // The loop stops before the full size, since the whole packet is valid. Length 0 is included:
    // an empty input must raise a packet error too.
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        expectRefused(bytes.substr(0, length), "");
    }
}

// Seeded random damage: a packet is either refused cleanly or every one of its cells reads back.
TEST(DataPacketTest, RandomlyDamagedPacketsAreRefusedOrReadable)
{
    const DataPacket packet = dstest::packetOf(kAllTypes, kAllTypesRows);
    // A fixed seed makes mt19937 give the same sequence on every run, so a failing round can be
    // repeated.
    std::mt19937 random(20240229);
    for (int round = 0; round < 3000; ++round) {
        std::string bytes(packet.bytes());
        // One to four bytes are overwritten. A draw may hit the same place twice or write the
        // value already there, so a round can leave the packet valid; that is why acceptance is
        // allowed.
        const int flips = 1 + int(random() % 4);
        for (int i = 0; i < flips; ++i)
            bytes[random() % bytes.size()] = static_cast<char>(random());
        TClientDataSet dataSet;
        try {
            dataSet.SetData(dstest::packetOfBytes(bytes));
        } catch (const EDataPacketError&) {
            EXPECT_FALSE(dataSet.Active());
            continue;
        }
        // An accepted packet has to hold up when its values are read. The texts are not compared,
        // since damage may change them; an exception thrown here fails the test.
        for (std::size_t r = 0; r < dataSet.RecordCount(); ++r)
            for (std::size_t c = 0; c < dataSet.Fields().Count(); ++c)
                dataSet.CellText(r, c);
    }
}

// Rows of texts only are checked the quick way while enough bytes are left; near
// the end, and for values of long lengths, the careful way takes over.
TEST(DataPacketTest, TextRowsAreCheckedToTheLastByte)
{
    const std::vector<FieldDesc> columns
        = {{"a", FieldType::WideString}, {"b", FieldType::WideString}, {"c", FieldType::Blob}};
    std::vector<std::vector<Variant>> rows;
    // Most values are short, but every eleventh row has a 300-byte blob with a two-byte length.
    // Empty texts and nulls are mixed in, so long lengths, short ones and nulls meet within the
    // same run of rows.
    for (int i = 0; i < 60; ++i)
        rows.push_back({Variant::unicode(std::string(std::size_t(i % 7) * 3, 'x')),
                        i % 5 == 0 ? Variant() : Variant::unicode("螺絲" + std::to_string(i)),
                        Variant::bytes(std::string(i % 11 == 0 ? 300 : 2, '\1'))});
    const DataPacket packet = dstest::packetOf(columns, rows);
    const std::string_view bytes = packet.bytes();
    for (std::size_t length = 0; length < bytes.size(); ++length) {
        SCOPED_TRACE("length " + std::to_string(length));
        expectRefused(bytes.substr(0, length), "");
    }
    std::mt19937 random(20261218);
    for (int round = 0; round < 2000; ++round) {
        std::string damaged(bytes);
        // Only one byte changes per round, so a damaged length is not masked by other damage.
        damaged[random() % damaged.size()] = static_cast<char>(random());
        TClientDataSet dataSet;
        try {
            dataSet.SetData(dstest::packetOfBytes(damaged));
        } catch (const EDataPacketError&) {
            continue;
        }
        for (std::size_t r = 0; r < dataSet.RecordCount(); ++r)
            for (std::size_t c = 0; c < dataSet.Fields().Count(); ++c)
                dataSet.CellText(r, c);
    }
    // The undamaged rows are compared value by value, because the loops above would also pass with
    // a reader that refused everything.
    TClientDataSet whole;
    whole.SetData(dstest::packetOf(columns, rows));
    expectRows(whole, rows);
}

// The packet as it stands with its row data cut to `length` bytes and the
// framing mended around the cut: the row count and the end marker stay.
std::string withRowDataCut(std::string_view packet, std::size_t length)
{
    // The packet passed in has to be valid, since its layout is taken from the reader. `length`
    // may not exceed its row data, or the end marker would be copied along as rows.
    const PacketContents contents = readPacket(packet);
    // Keeps everything up to the two counts, which are written anew below: the row count as it was
    // and the length of the cut data.
    std::string out(packet.substr(0, contents.rowDataOffset - rowcodec::kRowCountsBytes));
    RawPacket::put(out, contents.rowCount, 8);
    RawPacket::put(out, length, 8);
    out += packet.substr(contents.rowDataOffset, length);
    return out + std::string(kPacketEndMarker, rowcodec::kEndMarkerBytes);
}

// Rows that run out before the row count does are refused as too short,
// whether the cut falls between rows, between values, in a length or in a
// payload: never as rows that end early, which would mean a check stepped past the cut.
TEST(DataPacketTest, RowDataCutAnywhereIsRefusedAsTooShort)
{
    RawPacket texts;
    textRows(texts);
    const std::vector<FieldDesc> columns
        = {{"a", FieldType::WideString}, {"b", FieldType::WideString}, {"c", FieldType::Blob}};
    std::vector<std::vector<Variant>> rows;
    // Blobs of 200 bytes in every thirteenth row bring in two-byte lengths, so cuts also fall
    // inside a length.
    for (int i = 0; i < 40; ++i)
        rows.push_back({Variant::unicode(std::string(std::size_t(i % 9) * 15, 'x')),
                        i % 4 == 0 ? Variant() : Variant::unicode("螺絲" + std::to_string(i)),
                        Variant::bytes(std::string(i % 13 == 0 ? 200 : 40, '\1'))});
    const RawPacket fixedTypes;
    for (const std::string& packet :
         {texts.bytes(), std::string(dstest::packetOf(columns, rows).bytes()), fixedTypes.bytes()}) {
        const std::size_t rowDataLength = readPacket(packet).rowDataLength;
        // The uncut length is left out, because it would give the valid packet back.
        for (std::size_t length = 0; length < rowDataLength; ++length) {
            SCOPED_TRACE("row data cut to " + std::to_string(length) + " of " + std::to_string(rowDataLength));
            const std::string cut = withRowDataCut(packet, length);
            const ByteBuffer exact(cut.data(), cut.size());
            try {
                readPacket(exact.view());
                ADD_FAILURE() << "packet accepted";
            } catch (const EDataPacketError& error) {
                const std::string message = error.what();
                // Very short cuts fail on the count: six rows of two columns need at least 12
                // bytes, so 11 are refused as not matching. "row data length does not match its
                // rows" is deliberately absent from the accepted messages.
                EXPECT_TRUE(message == "Invalid data packet: truncated in row data"
                            || message.starts_with("Invalid data packet: value longer than the row data in row ")
                            || message.starts_with("Invalid data packet: row count "))
                    << message;
            }
        }
    }
}

TEST(DataPacketTest, RefusedPacketDoesNotSpoilTheNextOne)
{
    // The dataset is new, so the refused packet is the first it sees; the valid one must then load
    // completely, with nothing left over from the failure.
    TClientDataSet dataSet;
    EXPECT_THROW(dataSet.SetData(dstest::packetOfBytes("garbage")), EDataPacketError);
    dataSet.SetData(dstest::packetOf(kAllTypes, kAllTypesRows));
    expectRows(dataSet, kAllTypesRows);
}

} // namespace

namespace {

// The writer refuses what a reader would refuse: no name, and one column too many.
TEST(DataPacketTest, WriterTakesUpToTheMostColumnsAndNoNamelessOne)
{
    dstest::expectDatabaseError([] { PacketWriter({{"", FieldType::WideString}}); },
                                "Field name '' cannot be written to a data packet");
    // 65535 is the largest number accepted, and the reader's limit in the tables is the same. One
    // more column has to be refused already on construction, before a row is written.
    std::vector<FieldDesc> columns(65535, FieldDesc{"c", FieldType::WideString});
    // The braces are needed: as a statement, PacketWriter(columns); would declare a new variable
    // named columns instead of building a writer from the vector.
    EXPECT_NO_THROW(PacketWriter{columns});
    columns.push_back(columns.front());
    dstest::expectDatabaseError([&] { PacketWriter{columns}; }, "A data packet holds at most 65535 columns");
}

} // namespace

namespace {

// A row that outgrows its block mid-way moves whole to a block large enough for all of it.
TEST(DataPacketTest, ARowLargerThanABlockLeftMovesWhole)
{
    // Together 1300 KiB. The first text is already written when the second turns out not to fit,
    // so it has to be carried over to the new block.
    const std::string first(600 << 10, 'a'), second(700 << 10, 'b');
    PacketWriter writer({{"a", FieldType::WideString}, {"b", FieldType::WideString}});
    // A finished row sits in the block before the large one starts. It must stay behind unchanged,
    // which the check of cell (0, 0) confirms.
    writer.addText("short");
    writer.addNull();
    writer.endRow();
    writer.addText(first);
    writer.addText(second);
    writer.endRow();
    TClientDataSet dataSet;
    dataSet.SetData(writer.finish());
    ASSERT_EQ(dataSet.RecordCount(), 2u);
    EXPECT_EQ(dataSet.CellText(0, 0), "short");
    EXPECT_EQ(dataSet.CellText(1, 0), first);
    EXPECT_EQ(dataSet.CellText(1, 1), second);
}

} // namespace
