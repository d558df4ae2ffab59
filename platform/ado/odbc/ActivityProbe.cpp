#include "ActivityProbe.h"

#include "DriverConnection.h"
#include "WideText.h"

#include <algorithm>

namespace ado::odbc {
namespace {

// Beyond the connection's own bounds, as a driver that keeps the login timeout itself may take a little longer.
constexpr std::chrono::seconds kGrace{2};

ActivityProbe::Answer ask(const DriverSettings& settings, const std::string& activityQuery) noexcept
{
    try {
        DriverConnection probe(settings, DriverConnection::OnSilence::GiveUp);
        StatementHandle statement = probe.newStatement();
        std::u16string text = toUtf16(activityQuery);
        char mark[64] = {};
        SQLLEN length = 0;
        SQLRETURN fetched = SQL_ERROR;
        const bool read = probe.watched(activityQuery, [&] {
            if (!SQL_SUCCEEDED(SQLExecDirectW(statement.get(), wide(text), SQLINTEGER(text.size()))))
                return false;
            fetched = SQLFetch(statement.get());
            return fetched == SQL_NO_DATA
                || (SQL_SUCCEEDED(fetched)
                    && SQL_SUCCEEDED(SQLGetData(statement.get(), 1, SQL_C_CHAR, mark, sizeof mark, &length)));
        });
        if (!read)
            return {StatementActivity::Unknown, {}};
        if (fetched == SQL_NO_DATA || length <= 0)
            return {StatementActivity::Ended, {}};
        return {StatementActivity::Running, std::string(mark, std::size_t(std::min<SQLLEN>(length, sizeof mark - 1)))};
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
