#include "ActivityProbe.h"

#include "ServerConnection.h"
#include "ServerStatement.h"

#include <string>

namespace ado::postgres {
namespace {

// A session blocked on its client (ClientRead, ClientWrite) waits for bytes that the silent
// connection does not carry; every other wait (a lock, I/O, a sleep) is the server's own.
constexpr const char* kStillRuns = "select count(*) from pg_stat_activity where pid = $1 and state = 'active'"
                                   " and wait_event_type is distinct from 'Client'";

} // namespace

StatementActivity statementActivity(const ConnectParameters& parameters, int backendPid) noexcept
{
    try {
        ServerConnection probe(parameters.named("itemload probe"), ServerConnection::OnSilence::GiveUp);
        return firstValue(runStatement(probe, kStillRuns, {std::to_string(backendPid)}).get()) == "1"
            ? StatementActivity::Running
            : StatementActivity::Ended;
    } catch (...) {
        return StatementActivity::Unknown;
    }
}

} // namespace ado::postgres
