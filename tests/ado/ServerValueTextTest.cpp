// A PostgreSQL value in the server's text form, read as its column's kind, and the
// kind each server type is read as; both without a server.
#include "EnvironmentVariable.h"

#include "ado/OleException.h"
#include "ado/postgres/ColumnType.h"
#include "ado/postgres/ValueText.h"
#include "core/DateTime.h"

#include <gtest/gtest.h>

#include <ctime>

namespace {

using ado::postgres::ServerType;
using ado::postgres::ValueText;

// The column and statement that errors must report; expectInvalid spells the column's name out in
// its message, so the two have to agree.
const std::string kColumn = "c";
const std::string kSql = "select c from t";

ValueText text(std::string_view value) { return ValueText(value, kColumn, kSql); }

// The text must be a valid date, as the result is used unchecked. A date without a time means
// midnight.
std::int64_t at(const char* civil) { return core::parseDateTime(civil)->microseconds; }

// Expects the read to fail with the exact sentence and the statement attached. The caller passes
// what with its article where it needs one, as in "a valid integer".
void expectInvalid(const std::function<void()>& read, const std::string& value, const std::string& what)
{
    try {
        read();
        ADD_FAILURE() << "read '" << value << "'";
    } catch (const ado::EOleException& error) {
        EXPECT_EQ(std::string(error.what()), "Column 'c' holds '" + value + "', which is not " + what + ".");
        EXPECT_EQ(error.sql(), kSql);
    }
}

TEST(ServerValueText, NumbersAndBooleans)
{
    EXPECT_EQ(text("42").integer(), 42);
    EXPECT_EQ(text("-9223372036854775808").integer(), INT64_MIN);
    EXPECT_DOUBLE_EQ(text("2.5").floating(), 2.5);
    EXPECT_DOUBLE_EQ(text("-1e3").floating(), -1000);
    EXPECT_TRUE(text("t").boolean());
    EXPECT_FALSE(text("f").boolean());
    // A fraction is refused, not cut down to 4, and the word "true" is refused because the boolean
    // form read here is a single letter.
    expectInvalid([] { text("4.5").integer(); }, "4.5", "a valid integer");
    expectInvalid([] { text("x").floating(); }, "x", "a valid number");
    expectInvalid([] { text("true").boolean(); }, "true", "a valid boolean");
}

TEST(ServerValueText, DatesTimesAndStampsWithTheirZoneInLocalTime)
{
    // Stamps with a zone are converted to local time, so the zone is fixed to make the expected
    // values the same on every machine. The C library has to be told of the change by tzset before
    // any conversion.
    const testsupport::EnvironmentVariable zone("TZ", "UTC");
    ::tzset();
    struct Case {
        ServerType type;
        const char* value;
        const char* civil;
    };
    // A time alone falls on 1 January 1970. An offset is subtracted to reach UTC: 03:04:05+02
    // gives 01:04:05, 03:04:05.25-05:30 gives 08:34:05.25, and thirty seconds taken from midnight
    // lead into the previous year. The 1969 stamp lies half a second before 1970, where the count
    // of microseconds is negative.
    const Case cases[] = {
        {ServerType::Date, "2024-02-29", "2024-02-29"},
        {ServerType::Time, "12:34:56.5", "1970-01-01 12:34:56.5"},
        {ServerType::Time, "23:59:59.999999", "1970-01-01 23:59:59.999999"},
        {ServerType::Timestamp, "2024-01-02 03:04:05", "2024-01-02 03:04:05"},
        {ServerType::TimestampWithZone, "2024-01-02 03:04:05+02", "2024-01-02 01:04:05"},
        {ServerType::TimestampWithZone, "2024-01-02 03:04:05.25-05:30", "2024-01-02 08:34:05.25"},
        {ServerType::TimestampWithZone, "2024-01-01 00:00:00+00:00:30", "2023-12-31 23:59:30"},
        {ServerType::TimestampWithZone, "1969-12-31 23:59:59.5+00", "1969-12-31 23:59:59.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(text(c.value).dateTime(c.type).microseconds, at(c.civil));
    }
    // Refused here are a missing offset, an offset without a time, offsets with one digit, a
    // dangling colon, stray characters or a fourth part, a fraction of 21 digits, and a word in
    // place of a date.
    for (const auto& [type, value] :
         {std::pair{ServerType::TimestampWithZone, "2024-01-02 03:04:05"},
          std::pair{ServerType::TimestampWithZone, "2024-01-02+02"}, std::pair{ServerType::TimestampWithZone, "2024-01-02 03:04:05+2"},
          std::pair{ServerType::TimestampWithZone, "2024-01-02 03:04:05+02:"}, std::pair{ServerType::TimestampWithZone, "2024-01-02 03:04:05+02x00"},
          std::pair{ServerType::TimestampWithZone, "2024-01-02 03:04:05+0x"},
          std::pair{ServerType::TimestampWithZone, "2024-01-02 03:04:05+01:00:00:00"},
          std::pair{ServerType::Time, "12:34:56.123456789012345678901"}, std::pair{ServerType::Date, "infinity"}}) {
        SCOPED_TRACE(value);
        expectInvalid([&] { text(value).dateTime(type); }, value, "a valid date and time");
    }
}

TEST(ServerValueText, ByteaInItsHexForm)
{
    // One buffer serves all the calls, so each result is compared before the next call can
    // overwrite it.
    std::string buffer;
    EXPECT_EQ(text("\\x00ff41").bytes(buffer), std::string("\0\xff" "A", 3));
    EXPECT_EQ(text("\\xAbC9").bytes(buffer), "\xab\xc9");
    EXPECT_EQ(text("\\x").bytes(buffer), "");
    // In turn: an odd number of digits, no backslash, a wrong letter after it, and a bad digit in
    // second and in first place.
    for (const char* value : {"\\x0", "x00", "\\y00", "\\x0g", "\\xg0"}) {
        SCOPED_TRACE(value);
        expectInvalid([&] { text(value).bytes(buffer); }, value, "binary data in hex form");
    }
}

TEST(ServerColumnType, EachServerTypeHasItsKindAndVarcharItsLength)
{
    using ds::FieldType;
    struct Case {
        Oid oid;
        int modifier;
        ServerType server;
        FieldType field;
        std::uint32_t size;
    };
    // For varchar and char the modifier is the declared length plus 4, so 54 gives 50 and 5 gives
    // 1; 4 leaves 0, and -1 means that no length was declared. The type numbered 1700 has a
    // modifier too, but it is not text, so its size stays 0.
    const Case cases[] = {
        {16, -1, ServerType::Boolean, FieldType::Boolean, 0},     {17, -1, ServerType::Bytes, FieldType::Blob, 0},
        {20, -1, ServerType::Integer, FieldType::Integer, 0},     {21, -1, ServerType::Integer, FieldType::Integer, 0},
        {23, -1, ServerType::Integer, FieldType::Integer, 0},     {26, -1, ServerType::Integer, FieldType::Integer, 0},
        {700, -1, ServerType::Float, FieldType::Float, 0},        {701, -1, ServerType::Float, FieldType::Float, 0},
        {1700, 655366, ServerType::Float, FieldType::Float, 0},   {1082, -1, ServerType::Date, FieldType::DateTime, 0},
        {1083, -1, ServerType::Time, FieldType::DateTime, 0},     {1114, -1, ServerType::Timestamp, FieldType::DateTime, 0},
        {1184, -1, ServerType::TimestampWithZone, FieldType::DateTime, 0},
        {1043, 54, ServerType::Text, FieldType::WideString, 50},  {1042, 5, ServerType::Text, FieldType::WideString, 1},
        {1043, 4, ServerType::Text, FieldType::WideString, 0},    {1043, -1, ServerType::Text, FieldType::WideString, 0},
        {25, -1, ServerType::Text, FieldType::WideString, 0},     {2950, -1, ServerType::Text, FieldType::WideString, 0},
    };
    for (const Case& c : cases) {
        // Names the failing row by type number and modifier, such as 1043/54, because the same
        // type number occurs more than once.
        SCOPED_TRACE(std::to_string(c.oid) + "/" + std::to_string(c.modifier));
        const ado::postgres::ColumnType type = ado::postgres::columnType(c.oid, c.modifier);
        EXPECT_EQ(type.serverType, c.server);
        EXPECT_EQ(type.fieldType, c.field);
        EXPECT_EQ(type.size, c.size);
    }
}

} // namespace
