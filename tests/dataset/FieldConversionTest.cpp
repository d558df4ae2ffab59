/*
 * Runs a table of values through convertToFieldType and assignToFieldType and checks that both
 * give the same variant or the same refusal. Each row pairs a source value with a column
 * description, and the loop passes them on with kAnsi as the system's code page, so a difference
 * between the two functions shows under the same row name. The tests after the table call
 * convertToFieldType alone, for nulls, unknown code pages and a target that is also the source. In
 * each test the target starts with a recognisable value, so both a missing write and an unwanted
 * one can be seen.
 */
#include "DataSetTestSupport.h"

#include "dataset/Field.h"

#include <optional>

using namespace ds;
using core::Variant;

namespace {

constexpr core::CodePage kAnsi = core::kCodePageBig5; // stands in for the system's ANSI code page
// Three characters of two bytes each, so substr(0, 4) below is the first two characters and
// substr(0, 2) the first one.
const std::string kBig5ChineseText = "\xA4\xA4\xA4\xE5\xA6\x72"; // 中文字

// The column is named "x" because the refusal message quotes that name. A size of 0 sets no limit,
// as the cases with 300 and 5000 letters expect. Leaving out the code page gives UTF-8, whereas an
// explicit 0 selects the ANSI code page handed to the conversion.
FieldDesc column(FieldType type, std::uint32_t size = 0, core::CodePage codePage = core::kCodePageUtf8)
{
    return FieldDesc{"x", type, size, 0, codePage};
}

// One row of the table. The name only labels failures, so it should be unique enough to find the
// row again.
struct ConversionCase {
    const char* name;
    Variant value;
    FieldDesc desc;
    std::optional<Variant> expected; // nullopt: "Invalid value for field 'x'"
};

// A leap day, so that the same day in 2023 can serve as the impossible date. The seconds are zero
// because the text "2024-02-29 12:30", which has none, must give this same value.
const core::DateTime kLeapDay = core::fromCivil({2024, 2, 29, 12, 30, 0, 0});

// Sizes of String columns count bytes, not characters. In UTF-8 the three characters take 9 bytes:
// size 9 keeps them all, while 8 and 7 both cut back to 6 bytes, two whole characters. In Big5
// they take 6 bytes, so size 5 cuts to 4. The table is built at start-up from kBig5ChineseText and
// kLeapDay, which must stay defined above it, since objects in one source file are initialised in
// the order of their definitions.
const ConversionCase kCases[] = {
    // WideString takes every kind as its text.
    {"unicode to wide", Variant::unicode("中文字"), column(FieldType::WideString), Variant::unicode("中文字")},
    {"big5 to wide", Variant::ansi(kBig5ChineseText, kAnsi), column(FieldType::WideString), Variant::unicode("中文字")},
    {"integer to wide", Variant::integer(-42), column(FieldType::WideString), Variant::unicode("-42")},
    {"float to wide", Variant::floating(1.5), column(FieldType::WideString), Variant::unicode("1.5")},
    {"boolean to wide", Variant::boolean(true), column(FieldType::WideString), Variant::unicode("True")},
    {"date to wide", Variant::dateTime(kLeapDay), column(FieldType::WideString), Variant::unicode("2024-02-29 12:30:00")},
    {"bytes to wide", Variant::bytes("\x01\xAB"), column(FieldType::WideString), Variant::unicode("01AB")},
    {"wide size describes, never cuts", Variant::unicode("中文字"), column(FieldType::WideString, 2),
     Variant::unicode("中文字")},
    {"big5 to wide keeps all", Variant::ansi(kBig5ChineseText, kAnsi), column(FieldType::WideString, 1),
     Variant::unicode("中文字")},
    {"wide size 0 keeps all", Variant::unicode(std::string(5000, 'a')), column(FieldType::WideString, 0),
     Variant::unicode(std::string(5000, 'a'))},

    // String: 8-bit text in the column's code page, cut in bytes at a character boundary.
    {"unicode to utf8 string cut", Variant::unicode("中文字"), column(FieldType::String, 7),
     Variant::ansi("中文", core::kCodePageUtf8)},
    {"unicode to utf8 string that just fits", Variant::unicode("中文字"), column(FieldType::String, 9),
     Variant::ansi("中文字", core::kCodePageUtf8)},
    {"unicode to utf8 string one byte short", Variant::unicode("中文字"), column(FieldType::String, 8),
     Variant::ansi("中文", core::kCodePageUtf8)},
    {"unicode to utf8 string without a size", Variant::unicode(std::string(300, 'a')), column(FieldType::String),
     Variant::ansi(std::string(300, 'a'), core::kCodePageUtf8)},
    {"unicode to big5 string", Variant::unicode("中文字"), column(FieldType::String, 0, kAnsi),
     Variant::ansi(kBig5ChineseText, kAnsi)},
    {"unicode to big5 string cut", Variant::unicode("中文字"), column(FieldType::String, 5, kAnsi),
     Variant::ansi(kBig5ChineseText.substr(0, 4), kAnsi)},
    {"code page 0 means the ANSI code page", Variant::unicode("中"), column(FieldType::String, 0, 0),
     Variant::ansi(kBig5ChineseText.substr(0, 2), kAnsi)},
    {"big5 kept as it is", Variant::ansi(kBig5ChineseText, kAnsi), column(FieldType::String, 6, kAnsi),
     Variant::ansi(kBig5ChineseText, kAnsi)},
    {"big5 cut at a character", Variant::ansi(kBig5ChineseText, kAnsi), column(FieldType::String, 5, kAnsi),
     Variant::ansi(kBig5ChineseText.substr(0, 4), kAnsi)},
    {"big5 into a utf8 column", Variant::ansi(kBig5ChineseText, kAnsi), column(FieldType::String),
     Variant::ansi("中文字", core::kCodePageUtf8)},
    {"utf8 8-bit cut at a character", Variant::ansi("中文字", core::kCodePageUtf8), column(FieldType::String, 8),
     Variant::ansi("中文", core::kCodePageUtf8)},
    {"ascii cut in bytes", Variant::unicode("hello world"), column(FieldType::String, 5, kAnsi),
     Variant::ansi("hello", kAnsi)},
    {"integer to string", Variant::integer(42), column(FieldType::String, 0, kAnsi), Variant::ansi("42", kAnsi)},
    {"boolean to string", Variant::boolean(false), column(FieldType::String), Variant::ansi("False", core::kCodePageUtf8)},
    {"bytes to string", Variant::bytes("ab"), column(FieldType::String), std::nullopt},

    // Integer.
    {"integer", Variant::integer(7), column(FieldType::Integer), Variant::integer(7)},
    {"integral float", Variant::floating(-3.0), column(FieldType::Integer), Variant::integer(-3)},
    {"fractional float", Variant::floating(3.5), column(FieldType::Integer), std::nullopt},
    {"float out of range", Variant::floating(1e19), column(FieldType::Integer), std::nullopt},
    {"boolean to integer", Variant::boolean(true), column(FieldType::Integer), Variant::integer(1)},
    {"text with blanks", Variant::unicode(" 42 "), column(FieldType::Integer), Variant::integer(42)},
    {"text with plus", Variant::unicode("+5"), column(FieldType::Integer), Variant::integer(5)},
    {"smallest integer", Variant::unicode("-9223372036854775808"), column(FieldType::Integer),
     Variant::integer(INT64_MIN)},
    {"integer text overflow", Variant::unicode("9223372036854775808"), column(FieldType::Integer), std::nullopt},
    {"integer text with tail", Variant::unicode("4x"), column(FieldType::Integer), std::nullopt},
    {"empty text to integer", Variant::unicode(""), column(FieldType::Integer), std::nullopt},
    {"8-bit text to integer", Variant::ansi("12", kAnsi), column(FieldType::Integer), Variant::integer(12)},
    {"date to integer", Variant::dateTime(kLeapDay), column(FieldType::Integer), std::nullopt},

    // Float.
    {"integer to float", Variant::integer(2), column(FieldType::Float), Variant::floating(2.0)},
    {"float", Variant::floating(0.1), column(FieldType::Float), Variant::floating(0.1)},
    {"number text", Variant::unicode(" -3e2 "), column(FieldType::Float), Variant::floating(-300)},
    {"text not a number", Variant::unicode("1,5"), column(FieldType::Float), std::nullopt},
    {"boolean to float", Variant::boolean(true), column(FieldType::Float), std::nullopt},

    // Boolean.
    {"boolean", Variant::boolean(true), column(FieldType::Boolean), Variant::boolean(true)},
    {"integer 0", Variant::integer(0), column(FieldType::Boolean), Variant::boolean(false)},
    {"integer 5", Variant::integer(5), column(FieldType::Boolean), Variant::boolean(true)},
    {"text TRUE", Variant::unicode("TRUE"), column(FieldType::Boolean), Variant::boolean(true)},
    {"text false", Variant::unicode("false"), column(FieldType::Boolean), Variant::boolean(false)},
    {"text 1", Variant::unicode("1"), column(FieldType::Boolean), Variant::boolean(true)},
    {"text 0", Variant::unicode("0"), column(FieldType::Boolean), Variant::boolean(false)},
    {"text yes", Variant::unicode("yes"), column(FieldType::Boolean), std::nullopt},
    {"float to boolean", Variant::floating(1), column(FieldType::Boolean), std::nullopt},

    // DateTime.
    {"date", Variant::dateTime(kLeapDay), column(FieldType::DateTime), Variant::dateTime(kLeapDay)},
    {"date text", Variant::unicode("2024-02-29 12:30"), column(FieldType::DateTime), Variant::dateTime(kLeapDay)},
    {"impossible date", Variant::unicode("2023-02-29"), column(FieldType::DateTime), std::nullopt},
    {"integer to date", Variant::integer(1), column(FieldType::DateTime), std::nullopt},

    // Blob.
    {"bytes", Variant::bytes(std::string("\0\1", 2)), column(FieldType::Blob), Variant::bytes(std::string("\0\1", 2))},
    {"unicode to blob", Variant::unicode("é"), column(FieldType::Blob), Variant::bytes("é")},
    {"big5 to blob", Variant::ansi(kBig5ChineseText, kAnsi), column(FieldType::Blob), Variant::bytes(kBig5ChineseText)},
    {"integer to blob", Variant::integer(1), column(FieldType::Blob), std::nullopt},
};

// The conversion, and the field's assignment, whose quick ways must give the same.
TEST(FieldConversionTest, ValuesConvertOrAreRefused)
{
    using Conversion = void (*)(const Variant&, const FieldDesc&, core::CodePage, Variant&);
    // Both functions must keep exactly the signature of Conversion to be listed here. A further
    // way of converting can be added as another pair and then has to pass the whole table.
    const std::pair<const char*, Conversion> conversions[]
        = {{"convertToFieldType", convertToFieldType}, {"assignToFieldType", assignToFieldType}};
    for (const auto& [conversionName, convert] : conversions) {
        for (const ConversionCase& c : kCases) {
            // Names the function as well as the row, since every row runs once for each function.
            SCOPED_TRACE(std::string(conversionName) + ": " + c.name);
            // Never an expected result in the table, so a conversion that returns without writing
            // fails the comparison below.
            Variant out = Variant::unicode("stale");
            if (c.expected) {
                convert(c.value, c.desc, kAnsi, out);
                EXPECT_EQ(out, *c.expected);
            } else {
                // The message is compared in full, and an exception of a type other than
                // EDatabaseError or its subclasses is not caught by the helper, so it fails the
                // test too.
                dstest::expectDatabaseError([&] { convert(c.value, c.desc, kAnsi, out); },
                                            "Invalid value for field 'x'");
                EXPECT_EQ(out, Variant::unicode("stale")); // a refused value changes nothing
            }
        }
    }
}

// Null is not an invalid value for any of the types: it passes through without an error, also
// where text or a number would be refused.
TEST(FieldConversionTest, NullStaysNullForEveryType)
{
    // The types are reached by casting their numbers, so only 1 to 7 are covered. A type with a
    // higher number is tested only once this bound is raised.
    for (std::uint8_t type = 1; type <= 7; ++type) {
        Variant out = Variant::integer(1);
        // The target held integer 1 before, so the null has to be written and not merely left in
        // place. The size of 10 is given for every type and must not matter to a null.
        convertToFieldType(Variant(), column(static_cast<FieldType>(type), 10), kAnsi, out);
        EXPECT_TRUE(out.isNull()) << fieldTypeName(static_cast<FieldType>(type));
    }
}

// An unknown code page is reported as EConvertError, not with the "Invalid value" message that the
// table expects for refused values.
TEST(FieldConversionTest, UnknownCodePageIsReportedAndChangesNothing)
{
    Variant out = Variant::unicode("stale");
    // Here the unknown page belongs to the value, whose bytes would have to be decoded to become
    // wide text.
    EXPECT_THROW(convertToFieldType(Variant::ansi("\xA4\xA4", 12345), column(FieldType::WideString), kAnsi, out),
                 core::EConvertError);
    // Here it belongs to the column, so the value is readable and it is the encoding into the
    // column's page that fails.
    EXPECT_THROW(convertToFieldType(Variant::unicode("中"), column(FieldType::String, 0, 12345), kAnsi, out),
                 core::EConvertError);
    // One check serves both calls, because neither may touch the target.
    EXPECT_EQ(out, Variant::unicode("stale"));
}

// A caller may pass the same variant as source and target. The conversion must therefore be done
// reading the source before it overwrites the target.
TEST(FieldConversionTest, ValueMayBeConvertedInPlace)
{
    Variant value = Variant::unicode("中文字");
    // The text really changes here, from 9 bytes of UTF-8 to 6 of Big5, so a target cleared or
    // overwritten too early would spoil the result.
    convertToFieldType(value, column(FieldType::String, 0, kAnsi), kAnsi, value);
    EXPECT_EQ(value, Variant::ansi(kBig5ChineseText, kAnsi));
}

} // namespace
