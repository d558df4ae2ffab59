// The rows a tool has written, as its progress line tells them.
#include "common/ProgressLine.h"

#include <gtest/gtest.h>

namespace {

TEST(ProgressText, RowsInGroupsOfThreeDigitsAndTheWholePercent)
{
    struct Case {
        std::size_t written, total;
        const char* text;
    };
    const Case cases[] = {
        {0, 0, "0 of 0 rows (100 %)"},
        {999, 1000, "999 of 1,000 rows (99 %)"},
        {1'234'567, 100'000'000, "1,234,567 of 100,000,000 rows (1 %)"},
        {12'345, 12'345, "12,345 of 12,345 rows (100 %)"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(tools::rowsWrittenText(c.written, c.total), c.text);
}

} // namespace
