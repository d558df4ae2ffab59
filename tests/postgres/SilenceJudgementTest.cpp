// How one silence of a connection is judged, asking after asking, and how a server
// process's state reads from the line the server's process table gives.
#include "ado/postgres/SilenceJudgement.h"
#include "ado/postgres/ActivityProbe.h"

#include "CaseName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using ado::postgres::ActivityProbe;
using ado::postgres::BackendActivity;
using ado::postgres::SilenceJudgement;
using ado::postgres::SilenceVerdict;

using A = BackendActivity;
using V = SilenceVerdict;

// One call of after() and the verdict it must give. The verdict may depend on the askings before
// it, so the place in the list matters.
struct Asking {
    BackendActivity activity;
    // True makes the statement count as a change, even where the judgement was built for a read.
    bool holdsTransactionId;
    SilenceVerdict verdict;
};

struct SilenceCase {
    std::string name;
    // Given to the judgement's constructor; false stands for a read, which is not waited for
    // without end.
    bool changes;
    std::vector<Asking> askings; // of one silence, in order
};

class Silence : public ::testing::TestWithParam<SilenceCase> {};

// One judgement takes the whole list, since it carries state between askings: for a read, the same
// Working gives Wait first and TooLong second. A mismatch does not stop the later askings from
// being checked.
TEST_P(Silence, IsJudgedAskingAfterAsking)
{
    SilenceJudgement judgement(GetParam().changes);
    std::size_t asking = 0;
    for (const Asking& step : GetParam().askings)
        EXPECT_EQ(judgement.after(step.activity, step.holdsTransactionId), step.verdict) << "asking " << asking++;
}

// Only a change seen Working is waited for again and again. A read, or a process merely Listed,
// has one more bound in all, so Working then Listed is TooLong at the second asking. Ended has one
// Wait too, which work seen in between does not renew: Ended, Working, Ended gives Wait, Wait,
// Lost.
INSTANTIATE_TEST_SUITE_P(
    Askings, Silence,
    ::testing::Values(
        SilenceCase{"a change at work is waited for as long as it works",
                    true,
                    {{A::Working, false, V::Wait},
                     {A::Working, false, V::Wait},
                     {A::Working, true, V::Wait},
                     {A::Working, true, V::Wait}}},
        SilenceCase{"a read at work has one more bound",
                    false,
                    {{A::Working, false, V::Wait}, {A::Working, false, V::TooLong}}},
        SilenceCase{"a read that has changed rows is a change",
                    false,
                    {{A::Working, true, V::Wait}, {A::Working, true, V::Wait}, {A::Working, true, V::Wait}}},
        SilenceCase{
            "a process not seen has one more bound", true, {{A::Listed, true, V::Wait}, {A::Listed, true, V::TooLong}}},
        SilenceCase{"a process not seen after one at work",
                    false,
                    {{A::Working, false, V::Wait}, {A::Listed, false, V::TooLong}}},
        SilenceCase{
            "ended is asked once more then lost", true, {{A::Ended, false, V::Wait}, {A::Ended, false, V::Lost}}},
        SilenceCase{"ended right after it worked is asked once more",
                    false,
                    {{A::Working, false, V::Wait}, {A::Ended, false, V::Wait}, {A::Ended, false, V::Lost}}},
        SilenceCase{"ended once then at work again",
                    true,
                    {{A::Ended, false, V::Wait}, {A::Working, true, V::Wait}, {A::Ended, true, V::Lost}}},
        SilenceCase{"a stopped process is lost at once", true, {{A::Stopped, true, V::Lost}}},
        SilenceCase{"stopped after it worked", true, {{A::Working, true, V::Wait}, {A::Stopped, true, V::Lost}}},
        SilenceCase{"no answer is lost at once", false, {{A::Unknown, false, V::Lost}}},
        SilenceCase{"no answer after it worked", true, {{A::Working, false, V::Wait}, {A::Unknown, false, V::Lost}}}),
    [](const auto& info) { return testsupport::caseName(info.index, info.param.name); });

// A line of the process table and the activity it must read as; the line also goes into the test's
// name.
struct StatCase {
    std::string line;
    BackendActivity activity;
};

class ProcessState : public ::testing::TestWithParam<StatCase> {};

TEST_P(ProcessState, ReadsFromTheStatLine)
{
    // Called without a probe object, so the reading is checked on text alone.
    EXPECT_EQ(ActivityProbe::processActivity(GetParam().line), GetParam().activity);
}

// The state is the letter one space after the last parenthesis: "77 (odd) T (name) S 1 77" has S
// there, hence Working. Where the space, the letter or the parenthesis is absent, as in "1148
// (postgres)T 1", the line reads as Listed, not as Ended.
INSTANTIATE_TEST_SUITE_P(
    Lines, ProcessState,
    ::testing::Values(StatCase{"1148 (postgres) S 30240 1148 1148 0 -1", A::Working},
                      StatCase{"1148 (postgres) R 30240", A::Working}, StatCase{"1148 (postgres) D 30240", A::Working},
                      StatCase{"1148 (postgres) T 30240 1148", A::Stopped},
                      StatCase{"1148 (postgres) t 30240 1148", A::Stopped},
                      StatCase{"1148 (postgres) Z 30240", A::Ended}, StatCase{"1148 (postgres) X 30240", A::Ended},
                      // A command may itself hold ") T": the state follows the last parenthesis.
                      StatCase{"77 (odd) T (name) S 1 77", A::Working},
                      StatCase{"77 (odd) S (name) T 1 77", A::Stopped}, StatCase{"1148 (postgres)", A::Listed},
                      StatCase{"1148 (postgres) ", A::Listed}, StatCase{"1148 (postgres)T 1", A::Listed},
                      StatCase{"", A::Listed}, StatCase{"no process here", A::Listed}),
    [](const auto& info) { return testsupport::caseName(info.index, info.param.line); });

} // namespace
