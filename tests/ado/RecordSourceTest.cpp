/*
 * Reads rows from a real SQLite file through an ADO query, packs them into a data packet and
 * decodes the packet again to compare every value as text. describeColumns supplies the column
 * list that the writer needs before the first row, and the same list later drives the decoding,
 * because a stored value does not name its type. The second test also reads each row by field, so
 * both paths are held to one expectation.
 */
#include "TestDatabase.h"

#include "ado/ADOQuery.h"
#include "dataset/DataPacket.h"
#include "dataset/RowCodec.h"

#include <cstring>

namespace {

using ds::FieldType;

// One value of a packet's row data as the text of the test's expectations.
std::string decodeValue(const char*& in, FieldType type)
{
    // The varint is the payload length plus one, which keeps null apart from an empty text: 0 is
    // null, 1 is an empty value and 3 is a two-byte payload such as "A1". The pointer is passed by
    // reference and ends up on the next value.
    const std::uint64_t length = ds::rowcodec::getVarint(in);
    if (length == 0)
        return "<null>";
    const std::string_view payload(in, length - 1);
    in += length - 1;
    switch (type) {
    case FieldType::Integer: return std::to_string(std::int64_t(ds::rowcodec::getU64(payload.data())));
    case FieldType::Float: {
        const std::uint64_t bits = ds::rowcodec::getU64(payload.data());
        double value;
        std::memcpy(&value, &bits, 8);
        return core::formatFloat(value);
    }
    case FieldType::Boolean: return payload[0] ? "true" : "false";
    default: return std::string(payload);
    }
}

class RecordSourceTest : public adotest::DatabaseTest {
protected:
    RecordSourceTest() { query.SetConnection(&connection); }

    ado::TADOQuery query;
};

TEST_F(RecordSourceTest, WrittenRowsMakeAValidPacket)
{
    createDatabase("create table t(item_no varchar(10), item_name nvarchar(50), qty integer, price money,"
                   " active bit, data blob);"
                   "insert into t values('A1', '螺絲', 3, 1.5, 1, x'0001'), (null, '', null, 2, 0, null);");
    query.SQL().Add("select item_no, item_name, qty, price, active, data from t");
    query.Open();
    const std::vector<ds::FieldDesc> columns = query.describeColumns();

    ds::PacketWriter writer(columns);
    for (; !query.atEnd(); query.moveNext())
        query.writeCurrentRow(writer);
    const ds::DataPacket packet = writer.finish();
    EXPECT_TRUE(query.Active()); // the source stays open where the rows ended

    // These are raw pointers to where each row starts, so the packet has to stay in scope until
    // the last value is decoded.
    std::vector<const char*> rowStarts;
    const ds::PacketContents contents = ds::readPacket(packet.bytes(), &rowStarts);
    EXPECT_EQ(contents.columns, columns);
    ASSERT_EQ(contents.rowCount, 2u);
    EXPECT_EQ(contents.columns[0].type, FieldType::WideString);
    EXPECT_EQ(contents.columns[0].size, 10u);

    std::vector<std::string> values;
    for (const char* start : rowStarts) {
        const char* in = start;
        // Values follow each other without gaps, so they must be decoded in column order with one
        // running pointer.
        for (const ds::FieldDesc& column : columns)
            values.push_back(decodeValue(in, column.type));
    }
    // The explicit length of 2 keeps the blob's leading zero byte, which would otherwise end the
    // string. In the second row an empty name has to stay distinct from the nulls around it.
    const std::vector<std::string> expected = {
        "A1",     "螺絲", "3",      "1.5", "true",  std::string("\0\1", 2),
        "<null>", "",     "<null>", "2",   "false", "<null>",
    };
    EXPECT_EQ(values, expected);
}

TEST_F(RecordSourceTest, TextLongerThanItsDeclaredLengthComesWholeOnBothPaths)
{
    // SQLite keeps what it is given; the column declares three characters, which stay its size.
    createDatabase("create table t(code varchar(3), name text); insert into t values('abcdef', '結束了嗎'),"
                   " ('結束了嗎', 'abcdef');");
    query.SQL().Add("select code, name from t");
    query.Open();
    const std::vector<ds::FieldDesc> columns = query.describeColumns();
    ds::PacketWriter writer(columns);
    std::vector<std::string> byField;
    for (; !query.atEnd(); query.moveNext()) {
        // Both reads happen before moveNext, so they see the same row.
        byField.push_back(query.FieldByName("code").AsString());
        byField.push_back(query.FieldByName("name").AsString());
        query.writeCurrentRow(writer);
    }
    const ds::DataPacket packet = writer.finish();
    std::vector<const char*> rowStarts;
    ds::readPacket(packet.bytes(), &rowStarts);
    std::vector<std::string> inPacket;
    for (const char* start : rowStarts) {
        const char* in = start;
        for (const ds::FieldDesc& column : columns)
            inPacket.push_back(decodeValue(in, column.type));
    }
    EXPECT_EQ(columns[0].size, 3u);
    const std::vector<std::string> expected = {"abcdef", "結束了嗎", "結束了嗎", "abcdef"};
    EXPECT_EQ(byField, expected);
    EXPECT_EQ(inPacket, expected);
}

} // namespace
