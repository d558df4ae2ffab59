#include "ActivityProbe.h"

#include "ServerConnection.h"
#include "ServerStatement.h"

#include "ado/PostgresProcessTable.h"

#include <memory>
#include <string>

namespace ado::postgres {
namespace {

// No row: the session does not run a statement (nor exist). The last column says whether the
// role may have the server read its process table.
const std::string& sessionState()
{
    static const std::string sql
        = "select state = 'active' and wait_event_type is distinct from 'Client', backend_xid is not null, "
        + std::string(kPostgresMayReadProcessTable) + " from pg_stat_activity where pid = $1";
    return sql;
}
// Null where the server has no process table of that form.
constexpr const char* kProcessState = "select pg_read_file('/proc/' || $1 || '/stat', 0, 1024, true)";

bool isTrue(const PGresult* result, int column)
{
    return PQntuples(result) == 1 && PQgetvalue(result, 0, column)[0] == 't';
}

} // namespace

BackendActivity ActivityProbe::processActivity(std::string_view statLine)
{
    // "pid (command) state ...", where the command may hold spaces and parentheses.
    const std::size_t end = statLine.rfind(')');
    if (end == std::string_view::npos || end + 2 >= statLine.size() || statLine[end + 1] != ' ')
        return BackendActivity::Listed;
    switch (statLine[end + 2]) {
    case 'T':
    case 't': return BackendActivity::Stopped;
    case 'Z':
    case 'X': return BackendActivity::Ended;
    default: return BackendActivity::Working;
    }
}

ActivityProbe::Answer ActivityProbe::backendActivity() noexcept
{
    std::string pid = std::to_string(backendPid_);
    std::unique_ptr<ServerConnection> probe;
    Answer answer{BackendActivity::Unknown, false};
    try {
        probe = std::make_unique<ServerConnection>(parameters_.named("itemload probe"),
                                                   ServerConnection::OnSilence::GiveUp);
        const ResultHandle session = runStatement(*probe, sessionState(), {pid});
        if (!isTrue(session.get(), 0))
            return {BackendActivity::Ended, false};
        answer = {BackendActivity::Listed, isTrue(session.get(), 1)};
        if (!isTrue(session.get(), 2))
            return answer;
    } catch (...) {
        return answer;
    }
    try {
        const ResultHandle process = runStatement(*probe, kProcessState, {pid});
        if (PQntuples(process.get()) == 1 && !PQgetisnull(process.get(), 0, 0))
            answer.activity = processActivity(firstValue(process.get()));
    } catch (...) { // the server may not read it after all: the session stays Listed
    }
    return answer;
}

} // namespace ado::postgres
