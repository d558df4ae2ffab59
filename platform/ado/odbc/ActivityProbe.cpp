#include "ActivityProbe.h"

#include "DriverConnection.h"
#include "WideText.h"

namespace ado::odbc {
namespace {

// Beyond the connection's own bounds, as a driver that keeps the login timeout itself may take a little longer.
constexpr std::chrono::seconds kGrace{2};

StatementActivity ask(const DriverSettings& settings, const std::string& activityQuery) noexcept
{
    try {
        DriverConnection probe(settings, DriverConnection::OnSilence::GiveUp);
        StatementHandle statement = probe.newStatement();
        std::u16string text = toUtf16(activityQuery);
        char count[32] = {};
        SQLLEN length = 0;
        const bool read = probe.watched(activityQuery, [&] {
            return SQL_SUCCEEDED(SQLExecDirectW(statement.get(), wide(text), SQLINTEGER(text.size())))
                && SQL_SUCCEEDED(SQLFetch(statement.get()))
                && SQL_SUCCEEDED(SQLGetData(statement.get(), 1, SQL_C_CHAR, count, sizeof count, &length));
        });
        if (!read)
            return StatementActivity::Unknown;
        return length == 1 && count[0] == '1' ? StatementActivity::Running : StatementActivity::Ended;
    } catch (...) {
        return StatementActivity::Unknown;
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
    return asking_.wait_for(bound) == std::future_status::ready ? asking_.get() : StatementActivity::Unknown;
}

} // namespace ado::odbc
