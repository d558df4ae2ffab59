#pragma once

namespace ado {

// What a server says about a session's statement once the session's connection
// has carried nothing for the Network Timeout:
// - Running: at work on it, and waited for another Network Timeout;
// - Ended: no longer running it (it ended, and its answer may still be on the way,
//   or the session waits on its client). Waited for once more, for an answer that
//   the server has sent already; a second Ended in the same silence is a lost connection;
// - Stalled: listed as running it, but with no sign of progress since the last
//   asking in the same silence (a server process stopped alone still lists as
//   running), a lost connection;
// - Unknown: no answer within the asking's own bounds, a lost connection.
enum class StatementActivity { Running, Ended, Stalled, Unknown };

// Whether a silence in which the server said `activity` ends the connection, given
// whether it had said Ended already since the last byte.
constexpr bool endsConnection(StatementActivity activity, bool endedBefore)
{
    return activity == StatementActivity::Unknown || activity == StatementActivity::Stalled
        || (activity == StatementActivity::Ended && endedBefore);
}

} // namespace ado
