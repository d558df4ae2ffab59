/*
 * Checks two text helpers: one derives a title from the path of a program, the other closes a text
 * with a period. Both tables use the same pair of input and expected text, and each row becomes a
 * test of its own.
 */
#include "support/CaseName.h"

#include "ui/ReportTexts.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct TextCase {
    const char* input;
    const char* expected;
};

// The quotes make an empty input or a trailing blank visible in a failure report.
void PrintTo(const TextCase& c, std::ostream* out)
{
    *out << '"' << c.input << '"';
}

class TitleFromProgramPath : public ::testing::TestWithParam<TextCase> {};

TEST_P(TitleFromProgramPath, FollowsTheProgramFileName)
{
    EXPECT_EQ(ui::titleFromProgramPath(GetParam().input), GetParam().expected);
}

// The directory goes, the name is cut at its first dot, and all but the first character is
// lower-cased: "ITEM.LOAD.x" gives "Item", while "itemLoad" keeps its small i. A name that starts
// with a dot leaves nothing.
INSTANTIATE_TEST_SUITE_P(Cases, TitleFromProgramPath,
                         ::testing::Values(TextCase{"itemload", "itemload"},
                                           TextCase{"/usr/bin/ITEM.LOAD.x", "Item"},
                                           TextCase{"/opt/app/ItemLoad.bin", "Itemload"},
                                           TextCase{"./itemLoad", "itemload"},
                                           TextCase{"/usr/local/bin/", ""},
                                           TextCase{"/tmp/.hidden", ""},
                                           TextCase{"/x/ÉCRAN.exe", "Écran"}, TextCase{"/x/écRAN", "écran"},
                                           TextCase{"/x/結束Load", "結束load"}),
                         [](const auto& info) { return testsupport::caseName(info.index, info.param.input); });

class WithClosingPeriod : public ::testing::TestWithParam<TextCase> {};

TEST_P(WithClosingPeriod, AddsOneAfterCharactersBeyondThePeriod)
{
    EXPECT_EQ(ui::withClosingPeriod(GetParam().input), GetParam().expected);
}

// The last character's code decides: '/' (0x2F) lies just above '.' (0x2E) and gets a period, '-'
// (0x2D) lies below and gets none. An empty text stays empty.
INSTANTIATE_TEST_SUITE_P(Cases, WithClosingPeriod,
                         ::testing::Values(TextCase{"abc", "abc."}, TextCase{"x.", "x."},
                                           TextCase{"done!", "done!"}, TextCase{"(a)", "(a)"},
                                           TextCase{"ends ", "ends "}, TextCase{"", ""},
                                           TextCase{"結束", "結束."}, TextCase{"5", "5."},
                                           TextCase{"a-", "a-"}, TextCase{"'x'", "'x'"}, TextCase{"a/", "a/."},
                                           TextCase{"é", "é."}),
                         [](const auto& info) { return testsupport::caseName(info.index, info.param.input); });

} // namespace
