#include "ActivityProbe.h"

#include "ServerConnection.h"
#include "ServerStatement.h"

#include <string>

namespace ado::postgres {
namespace {

// A session blocked on its client (ClientRead, ClientWrite) waits for bytes that the silent
// connection does not carry; every other wait (a lock, I/O, a sleep) is the server's own.
// No row: the session does not run a statement.
constexpr const char* kLogPositionWhileItRuns
    = "select pg_current_wal_insert_lsn()::text from pg_stat_activity where pid = $1 and state = 'active'"
      " and wait_event_type is distinct from 'Client'";

} // namespace

StatementActivity ActivityProbe::statementActivity() noexcept
{
    try {
        ServerConnection probe(parameters_.named("itemload probe"), ServerConnection::OnSilence::GiveUp);
        std::string position
            = firstValue(runStatement(probe, kLogPositionWhileItRuns, {std::to_string(backendPid_)}).get());
        if (position.empty())
            return StatementActivity::Ended;
        if (position == lastLogPosition_)
            return StatementActivity::Stalled;
        lastLogPosition_ = std::move(position);
        return StatementActivity::Running;
    } catch (...) {
        return StatementActivity::Unknown;
    }
}

} // namespace ado::postgres
