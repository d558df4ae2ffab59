#include "ActivityProbe.h"

#include "DriverConnection.h"

namespace ado::odbc {
namespace {

// Beyond the connection's own bounds, as a driver that keeps the login timeout itself may take a little longer.
constexpr std::chrono::seconds kGrace{2};

ActivityProbe::Answer ask(const DriverSettings& settings, const std::string& activityQuery) noexcept
{
    try {
        DriverConnection probe(settings, DriverConnection::OnSilence::GiveUp);
        DriverConnection::FirstText mark = probe.firstText(activityQuery);
        if (!mark.ran)
            return {StatementActivity::Unknown, {}};
        if (!mark.value || mark.value->empty())
            return {StatementActivity::Ended, {}};
        return {StatementActivity::Running, std::move(*mark.value)};
    } catch (...) {
        return {StatementActivity::Unknown, {}};
    }
}

} // namespace

StatementActivity ActivityProbe::statementActivity()
{
    if (asking_.valid() && asking_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return StatementActivity::Unknown; // the last asking never came back
    asking_ = std::async(std::launch::async, [this] { return ask(settings_, activityQuery_); });
    // The connection's bounds: connecting, then a silence for the question.
    const auto bound = settings_.timeouts.connect + settings_.timeouts.network + kGrace;
    if (asking_.wait_for(bound) != std::future_status::ready)
        return StatementActivity::Unknown;
    Answer answer = asking_.get();
    if (answer.activity != StatementActivity::Running)
        return answer.activity;
    if (mustProgress_ && answer.mark == lastMark_)
        return StatementActivity::Stalled;
    lastMark_ = std::move(answer.mark);
    return StatementActivity::Running;
}

} // namespace ado::odbc
