#pragma once
#include "ConnectParameters.h"

namespace ado::postgres {

// Whether the server is still at work on the statement of the session whose
// server process is `backendPid`, asked over a short-lived connection of its own
// made with `parameters`: the session is running a statement (`active` in
// pg_stat_activity) and does not wait on its client. A server that cannot be
// reached or does not answer within the connection's own bounds (Connect Timeout
// to connect, Network Timeout to answer, never asked again) is not at work.
bool statementStillRuns(const ConnectParameters& parameters, int backendPid) noexcept;

} // namespace ado::postgres
