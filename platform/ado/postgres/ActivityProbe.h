#pragma once
#include "ConnectParameters.h"

#include <string>

namespace ado::postgres {

// Asks, over a short-lived connection of its own made with `parameters`, whether
// the server is still at work on the statement of the session whose server
// process is `backendPid`: the session runs a statement (`active` in
// pg_stat_activity), does not wait on its client, and the server's write-ahead
// log has grown since the last asking. The log is the one sign of progress the
// server shows to another session: a server process stopped alone while the rest
// of the server runs still reads as `active`, but writes nothing. The first
// asking of a silence has nothing to compare with and grants one more bound.
// A server that cannot be reached or does not answer within the connection's
// own bounds (Connect Timeout to connect, Network Timeout to answer, never asked
// again) is not at work.
class ActivityProbe {
public:
    ActivityProbe(const ConnectParameters& parameters, int backendPid)
        : parameters_(parameters), backendPid_(backendPid)
    {
    }

    bool statementStillRuns() noexcept;

private:
    const ConnectParameters& parameters_;
    int backendPid_;
    std::string lastLogPosition_;
};

} // namespace ado::postgres
