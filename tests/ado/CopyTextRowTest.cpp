// A row of COPY's text format split into the values the text protocol gives, without a server.
#include "CaseName.h"

#include "ado/postgres/CopyText.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using ado::postgres::CopyTextRow;
using Values = std::vector<std::optional<std::string>>; // nullopt: a null

// A refused row gives an empty vector, which is how a table entry with no values says "refused".
// The tests split into three or four columns, so an accepted row is not mistaken for one. The
// texts are copied into strings, so the comparison does not rest on the row's own storage.
Values split(CopyTextRow& row, std::string_view copied)
{
    Values values;
    if (!row.split(copied))
        return values;
    // The null flag decides, not the length of the text: "\N" must give nullopt and nothing
    // between two tabs must give "".
    for (const ado::RowText& value : row.values())
        values.push_back(value.null ? std::nullopt : std::optional<std::string>(value.text));
    return values;
}

struct SplitCase {
    const char* name;
    std::string copied;
    Values values;
};

// Two layers of escapes meet here: the literal "\\N" is the two characters of a null, "\\\\N" is
// three characters that give the text \N. In the octal case \0612 takes three digits, \061 for
// '1', and leaves the '2' as it is, so with \101 the value is A12.
const SplitCase kSplitCases[] = {
    {"plain values", "a\tbc\t\n", {"a", "bc", ""}},
    {"a null apart from an empty text", "\\N\t\t\\N\n", {std::nullopt, "", std::nullopt}},
    {"the two characters backslash N", "\\\\N\tx\\\\N\t\\\\\n", {"\\N", "x\\N", "\\"}},
    {"tab newline and carriage return inside", "a\\tb\tc\\nd\\r\te\\r\\n\n", {"a\tb", "c\nd\r", "e\r\n"}},
    {"backslash N after other text is N", "x\\N\ty\\N\\N\tz\\N\n", {"xN", "yNN", "zN"}},
    {"the other control escapes", "\\b\t\\f\t\\v\n", {"\b", "\f", "\v"}},
    {"octal and hex as COPY FROM reads them", "\\101\\0612\t\\x41\\x4\\xg\t\\7\n", {"A12", "A\x04xg", "\x07"}},
    {"a backslash before any other character", "\\a\\\"\t\\N1\tx\\N\\\t\n", {"a\"", "N1", "xN\t"}},
    {"four byte UTF-8 and a long value",
     "\xF0\x9F\x98\x80\t" + std::string(70000, 'w') + "\tz\n",
     {"\xF0\x9F\x98\x80", std::string(70000, 'w'), "z"}},
    // Refused: no values but a whole row of as many as the columns.
    {"too few values", "a\tb\n", {}},
    {"too many values", "a\tb\tc\td\n", {}},
    {"no newline at the end", "a\tb\tc", {}},
    {"a second row", "a\tb\tc\nd\te\tf\n", {}},
    {"a newline inside a value with escapes", "a\tb\\t\nc\tz\n", {}},
    {"a backslash at the row's end", "a\tb\tc\\\n", {}},
    {"a backslash at the row's end before its last value", "a\\\n", {}},
    {"an empty row", "", {}},
};

class CopyTextRowSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(CopyTextRowSplit, GivesTheValuesTheTextProtocolGives)
{
    CopyTextRow row(3);
    EXPECT_EQ(split(row, GetParam().copied), GetParam().values);
}

INSTANTIATE_TEST_SUITE_P(Rows, CopyTextRowSplit, ::testing::ValuesIn(kSplitCases),
                         [](const auto& info) { return testsupport::caseName(info.index, info.param.name); });

// Views into the unescaped values stay whole while later values of the row are unescaped.
TEST(CopyTextRow, EveryValueOfARowWithEscapesStaysWholeToItsEnd)
{
    CopyTextRow row(4);
    std::string copied;
    Values expected;
    for (int i = 0; i < 4; ++i) {
        // The escaped tab belongs to the value; only the bare one ends it.
        copied += std::string(200, char('a' + i)) + "\\t" + (i < 3 ? "\t" : "\n");
        expected.push_back(std::string(200, char('a' + i)) + "\t");
    }
    EXPECT_EQ(split(row, copied), expected);
    // The same object splits a second row, whose values must replace the first row's.
    EXPECT_EQ(split(row, "\\N\t\t\\\\\tq\n"), (Values{std::nullopt, "", "\\", "q"}));
}

} // namespace
