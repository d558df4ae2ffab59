#pragma once
#include "ConnectParameters.h"

#include "ado/StatementActivity.h"

#include <string>

namespace ado::postgres {

// Asks what the server says of the statement of the session whose server process
// is `backendPid`, over a short-lived connection of its own made with
// `parameters`: Running while the session is running a statement (`active` in
// pg_stat_activity), does not wait on its client, and the server's write-ahead
// log has grown since the last asking; Stalled when it is listed so but the log
// stood still; else Ended. Unknown when the server cannot be reached or does not
// answer within the connection's own bounds (Connect Timeout to connect, Network
// Timeout to answer, never asked again).
//
// The log is the one sign of progress the server shows to another session: a
// server process stopped alone while the rest of the server runs still lists as
// active, but writes nothing. The first asking of a silence has nothing to
// compare with, and counts as progress.
class ActivityProbe {
public:
    ActivityProbe(const ConnectParameters& parameters, int backendPid)
        : parameters_(parameters), backendPid_(backendPid)
    {
    }

    StatementActivity statementActivity() noexcept;

private:
    const ConnectParameters& parameters_;
    int backendPid_;
    std::string lastLogPosition_;
};

} // namespace ado::postgres
