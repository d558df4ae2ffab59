/*
 * Tests the time stamps and the timed run that uses them: five clicks on a load button, then the
 * start and end times in the status field. The stamp tests call the formatting functions directly.
 * The run tests replace a button's OnClick to watch the loads or to make one fail. One passes its
 * own clock and can expect an exact text; the run started by Button6 has unknown times, so only
 * the shape of its text is checked.
 */
#include "WindowFixture.h"

#include "actions/TimeStamp.h"
#include "actions/TimedRun.h"
#include "ui/LocaleTimeSeparator.h"
#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Edit.h"


namespace {

const std::string kDone = "\xE7\xB5\x90\xE6\x9D\x9F"; // 結束

TEST(TimeStamp, SeparatorFollowsTheLocaleRules)
{
    struct Case {
        std::optional<std::string> locale;
        const char* expected;
    };
    // Only the first character of a separator counts, so two colons give one. An empty separator
    // stays empty, while a missing one and the full-width colon both become a plain colon.
    const Case cases[] = {
        {":", ":"}, {".", "."}, {"", ""}, {"::", ":"}, {std::nullopt, ":"}, {"\xEF\xBC\x9A", ":"}, // full-width colon
    };
    for (const Case& c : cases)
        EXPECT_EQ(actions::stampSeparator(c.locale), c.expected) << c.locale.value_or("none");
}

TEST(TimeStamp, ShowsMinutesAndSecondsWithLeadingZeros)
{
    // The hour is dropped, and the fraction is cut and not rounded: 7.999999 seconds show as 07.
    const core::DateTime t = core::fromCivil({2026, 12, 18, 13, 5, 7, 999999});
    EXPECT_EQ(actions::formatStamp(t, ":"), "05:07");
    EXPECT_EQ(actions::formatStamp(t, "."), "05.07");
    EXPECT_EQ(actions::formatStamp(t, ""), "0507");
}

TEST(TimeStamp, SeparatorIsReadFromTheLocaleTimeFormat)
{
    struct Case {
        const char* format;
        std::optional<std::string> separator;
    };
    // The separator is what stands between hours and minutes, with quotes removed. Quoted text
    // before the hours does not count, and a format without hours gives no value.
    const Case cases[] = {
        {"HH:mm:ss", ":"}, {"h:mm AP", ":"}, {"HH.mm", "."}, {"HHmm", ""},
        {"H' h 'mm", " h "}, {"mm:ss", std::nullopt}, {"'at' HH:mm", ":"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ui::timeSeparatorOfFormat(c.format), c.separator) << c.format;
}

class TimedRun : public WindowFixture {};

TEST_F(TimedRun, FiveLoadsThenTheTwoStamps)
{
    generateDatabase(6);
    int clicks = 0;
    std::vector<std::string> statusSeen;
    // The replacement still calls the form's own handler, so each counted click is a real load.
    form().Button1->OnClick = [&](core::TComponent* sender) {
        ++clicks;
        EXPECT_EQ(sender, form().Button1);
        form().Button1Click(sender);
        statusSeen.push_back(status());
    };
    // The array holds two readings, so the run must ask the clock exactly twice, for its start and
    // its end.
    int reading = 0;
    const core::DateTime times[] = {core::fromCivil({2026, 1, 1, 10, 59, 58}), core::fromCivil({2026, 1, 1, 11, 0, 41})};
    actions::timedRun(*form().Button1, *form().Edit1, ":", [&] { return times[reading++]; });

    EXPECT_EQ(clicks, 5);
    EXPECT_EQ(statusSeen, std::vector<std::string>(5, kDone));
    EXPECT_EQ(status(), "59:58--00:41");
    EXPECT_EQ(cache().RecordCount(), 6u);
}

TEST_F(TimedRun, ButtonsRepeatTheirLoads)
{
    generateDatabase(3);
    form().Button6->Click();
    // The stored order has item_7 at index 7. A bulk load brings the table's own order, which has
    // item_6 there.
    EXPECT_EQ(cacheColumns()[7], "item_6") << "bulk loads ran";
    const std::string separator = actions::stampSeparator(ui::Application().LocaleTimeSeparator());
    // With a one-character separator this makes 12, as in 59:58--00:41.
    EXPECT_EQ(status().size(), 2 + separator.size() + 2 + 2 + 2 + separator.size() + 2) << status();
    EXPECT_EQ(status().substr(2 + separator.size() + 2, 2), "--");

    form().Button4->Click();
    EXPECT_EQ(cache().RecordCount(), 3u);
    EXPECT_NE(status(), kDone);
}

TEST_F(TimedRun, AnErrorInTheThirdLoadEndsTheRun)
{
    generateDatabase(3);
    int clicks = 0;
    form().Button5->OnClick = [&](core::TComponent* sender) {
        if (++clicks == 3) {
            // Stands in for a load that had cleared the status field before it failed; the run
            // must neither restore the text nor write its stamps.
            form().Edit1->SetText("");
            throw std::runtime_error("third load failed");
        }
        form().Button5Click(sender);
    };
    EXPECT_THROW(form().Button6->Click(), std::runtime_error);
    EXPECT_EQ(clicks, 3);
    EXPECT_EQ(status(), "") << "what the failed load left";
}

} // namespace
