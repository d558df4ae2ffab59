// The watch around one blocking call, with the call played by the test's own
// thread sleeping (a thread waiting on a silent socket does not run either).
#include "ado/odbc/SilenceWatch.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>

namespace {

using ado::StatementActivity;
using ado::odbc::SilenceWatch;
using namespace std::chrono_literals;

constexpr auto kBound = 100ms;

// Whether the watch fired around a call that stays silent for `silence`.
bool firedAround(std::chrono::milliseconds silence, SilenceWatch::Kind kind,
                 std::function<StatementActivity()> ask = {}, std::atomic<int>* cuts = nullptr)
{
    std::atomic<int> own{0};
    std::atomic<int>& counted = cuts ? *cuts : own;
    SilenceWatch watch(
        kind, kBound, [&] { ++counted; }, std::move(ask));
    std::this_thread::sleep_for(silence);
    return watch.fired();
}

// The server's answers in turn, the last one for good.
std::function<StatementActivity()> answers(std::deque<StatementActivity> said, std::atomic<int>& asked)
{
    auto shared = std::make_shared<std::deque<StatementActivity>>(std::move(said));
    auto lock = std::make_shared<std::mutex>();
    return [shared, lock, &asked] {
        const std::lock_guard guard(*lock);
        ++asked;
        const StatementActivity answer = shared->front();
        if (shared->size() > 1)
            shared->pop_front();
        return answer;
    };
}

TEST(SilenceWatch, ACallThatEndsWithinTheBoundIsLeftAlone)
{
    EXPECT_FALSE(firedAround(20ms, SilenceWatch::Kind::Silence));
    EXPECT_FALSE(firedAround(20ms, SilenceWatch::Kind::Deadline));
}

TEST(SilenceWatch, ASilentCallWithNoServerToAskIsCutAfterTheBoundAndAgainUntilItReturns)
{
    std::atomic<int> cuts{0};
    EXPECT_TRUE(firedAround(1000ms, SilenceWatch::Kind::Silence, {}, &cuts));
    EXPECT_GE(cuts.load(), 2) << "cut at each look until the call returned";
    EXPECT_TRUE(firedAround(1000ms, SilenceWatch::Kind::Deadline));
}

TEST(SilenceWatch, AServerAtWorkIsWaitedForAndOneThatSaysEndedTwiceIsCut)
{
    std::atomic<int> asked{0};
    EXPECT_FALSE(firedAround(1000ms, SilenceWatch::Kind::Silence, answers({StatementActivity::Running}, asked)));
    EXPECT_GE(asked.load(), 2) << "asked again after each bound";

    // An answer may be on its way when the server says the statement ended: asked once more.
    asked = 0;
    EXPECT_FALSE(firedAround(1000ms, SilenceWatch::Kind::Silence,
                             answers({StatementActivity::Ended, StatementActivity::Running, StatementActivity::Ended,
                                      StatementActivity::Running},
                                     asked)));
    asked = 0;
    EXPECT_TRUE(firedAround(1000ms, SilenceWatch::Kind::Silence,
                            answers({StatementActivity::Ended, StatementActivity::Ended}, asked)));
    EXPECT_EQ(asked.load(), 2);
    for (const StatementActivity lost : {StatementActivity::Stalled, StatementActivity::Unknown}) {
        asked = 0;
        EXPECT_TRUE(firedAround(1000ms, SilenceWatch::Kind::Silence, answers({lost}, asked)));
        EXPECT_EQ(asked.load(), 1);
    }
}

// A call that runs (bytes arrive) is silent only from its last run on.
TEST(SilenceWatch, TheBoundStartsAgainEachTimeTheCallRuns)
{
    bool fired = true;
    {
        SilenceWatch watch(SilenceWatch::Kind::Silence, 300ms, [] {});
        const auto until = std::chrono::steady_clock::now() + 700ms;
        while (std::chrono::steady_clock::now() < until) {
        }
        std::this_thread::sleep_for(100ms);
        fired = watch.fired();
    }
    EXPECT_FALSE(fired);
}

TEST(SilenceWatch, ADeadlineIsKeptWhateverTheServerSays)
{
    std::atomic<int> asked{0};
    EXPECT_TRUE(firedAround(1000ms, SilenceWatch::Kind::Deadline, answers({StatementActivity::Running}, asked)));
    EXPECT_EQ(asked.load(), 0);
}

} // namespace
