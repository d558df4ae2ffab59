#include "ActivityProbe.h"

#include "DriverConnection.h"
#include "WideText.h"

namespace ado::odbc {
namespace {

// Beyond the connection's own bounds, as a driver that keeps the login timeout itself may take a little longer.
constexpr std::chrono::seconds kGrace{2};

// The query's one value, or nothing when it gave no row or could not be asked.
std::optional<std::string> ask(const DriverSettings& settings, const std::string& activityQuery) noexcept
{
    try {
        DriverConnection probe(settings, DriverConnection::OnSilence::GiveUp);
        StatementHandle statement = probe.newStatement();
        std::u16string text = toUtf16(activityQuery);
        char mark[64] = {};
        SQLLEN length = 0;
        const bool read = probe.watched(activityQuery, [&] {
            return SQL_SUCCEEDED(SQLExecDirectW(statement.get(), wide(text), SQLINTEGER(text.size())))
                && SQL_SUCCEEDED(SQLFetch(statement.get()))
                && SQL_SUCCEEDED(SQLGetData(statement.get(), 1, SQL_C_CHAR, mark, sizeof mark, &length));
        });
        if (!read || length <= 0 || length >= SQLLEN(sizeof mark))
            return std::nullopt;
        return std::string(mark, std::size_t(length));
    } catch (...) {
        return std::nullopt;
    }
}

} // namespace

bool ActivityProbe::statementStillRuns()
{
    if (asking_.valid() && asking_.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return false; // the last asking never came back
    asking_ = std::async(std::launch::async, [this] { return ask(settings_, activityQuery_); });
    // The connection's bounds: connecting, then a silence for the question.
    const auto bound = settings_.timeouts.connect + settings_.timeouts.network + kGrace;
    if (asking_.wait_for(bound) != std::future_status::ready)
        return false;
    std::optional<std::string> mark = asking_.get();
    if (!mark || (mustProgress_ && *mark == lastMark_))
        return false;
    lastMark_ = std::move(*mark);
    return true;
}

} // namespace ado::odbc
