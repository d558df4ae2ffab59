/*
 * Checks the date and time conversions both ways: text to a signed count of microseconds from
 * 1970-01-01 00:00:00, and that count back to text or to civil fields. Most cases go through
 * parseDateTime and compare either the reformatted text or the raw count. Malformed texts must
 * give an empty result, and the limits of the 64-bit count must still split into fields within
 * their ranges.
 */
#include "core/DateTime.h"

#include <gtest/gtest.h>

#include <limits>

using namespace core;

namespace {

TEST(DateTimeTest, FormattedTextParsesBackToTheSameValue)
{
    // These are in the form formatDateTime writes: a fraction appears as six digits, and not at
    // all when it is zero. Year 0 counts as a leap year, so 0000-02-29 is a real day.
    const char* const texts[] = {
        "1970-01-01 00:00:00",        "2024-02-29 23:59:59",        "2000-02-29 12:00:00.000001",
        "1969-12-31 23:59:59.500000", "0001-01-01 00:00:00",        "9999-12-31 23:59:59.999999",
        "1900-03-01 08:30:00",        "0000-01-01 00:00:00",        "0000-02-29 06:00:00",
    };
    for (const char* text : texts) {
        const auto value = parseDateTime(text);
        // Ends the test on an empty result, which the next line would otherwise dereference.
        ASSERT_TRUE(value) << text;
        EXPECT_EQ(formatDateTime(*value), text);
    }
}

TEST(DateTimeTest, ParsesShorterForms)
{
    // The second text is the full form of the first. A fraction is read by its place, so ".5" is
    // 500000 microseconds and not 5.
    const std::pair<const char*, const char*> cases[] = {
        {"2024-03-05", "2024-03-05 00:00:00"},
        {"2024-03-05 07:08", "2024-03-05 07:08:00"},
        {"2024-03-05T07:08:09", "2024-03-05 07:08:09"},
        {"2024-03-05 07:08:09.5", "2024-03-05 07:08:09.500000"},
    };
    for (const auto& [text, formatted] : cases) {
        const auto value = parseDateTime(text);
        ASSERT_TRUE(value) << text;
        EXPECT_EQ(formatDateTime(*value), formatted);
    }
}

TEST(DateTimeTest, CountsFromTheEpoch)
{
    EXPECT_EQ(parseDateTime("1970-01-02")->microseconds, 86'400'000'000LL);
    EXPECT_EQ(parseDateTime("1969-12-31 23:59:59")->microseconds, -1'000'000LL);
    EXPECT_EQ(parseDateTime("1969-12-31 23:59:59.999999")->microseconds, -1LL);
    // Before 0000-03-01 the eras count below zero.
    EXPECT_EQ(parseDateTime("0000-01-01")->microseconds, -719'528LL * 86'400'000'000LL);
    // Sixty days (31 + 29) after the date above, as year 0 has a February 29: 719528 - 60 =
    // 719468.
    EXPECT_EQ(parseDateTime("0000-03-01")->microseconds, -719'468LL * 86'400'000'000LL);
}

TEST(DateTimeTest, RejectsInvalidTexts)
{
    const char* const texts[] = {
        "",
        "garbage",
        "2024-13-01",
        "2024-00-10",
        "2024-01-00",
        "2024-02-30",
        "2023-02-29",
        "1900-02-29",
        "2024-04-31",
        "2024-1-01",
        "2024/01/01",
        "2024-01-01x",
        "2024-01-01 ",
        "2024-01-01 12",
        "2024-01-01 24:00",
        "2024-01-01 12:60",
        "2024-01-01 12:00:60",
        "2024-01-01 12:00:00.",
        "2024-01-01 12:00:00.1234567",
        "2024-01-01 12:00:00.12a",
        "2024-01-01 12:00:00 ",
        "2024-01-0:", // a character just past the digits
        "2024-01-01 0:",
        "/024-01-01", // and just before
    };
    for (const char* text : texts)
        EXPECT_FALSE(parseDateTime(text)) << '"' << text << '"';
}

TEST(DateTime, ExtremeValuesFromAPacketSplitIntoCivilTimeWithoutOverflow)
{
    // A packet may carry any 64-bit value; the civil fields stay in their ranges.
    for (std::int64_t us : {std::numeric_limits<std::int64_t>::min(), std::int64_t(-1),
                            std::numeric_limits<std::int64_t>::max()}) {
        const CivilTime c = toCivil(DateTime{us});
        EXPECT_GE(c.hour, 0);
        EXPECT_LT(c.hour, 24);
        EXPECT_GE(c.microsecond, 0);
        EXPECT_FALSE(formatDateTime(DateTime{us}).empty());
    }
    // One microsecond before the epoch must round down to the day before, leaving 86,399,999,999
    // microseconds of that day. Division towards zero would give 1970 and a negative time.
    const CivilTime beforeEpoch = toCivil(DateTime{-1});
    EXPECT_EQ(beforeEpoch.year, 1969);
    EXPECT_EQ(beforeEpoch.second, 59);
    EXPECT_EQ(beforeEpoch.microsecond, 999999);
}

} // namespace
