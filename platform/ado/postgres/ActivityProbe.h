#pragma once
#include "ConnectParameters.h"

#include "ado/StatementActivity.h"

namespace ado::postgres {

// What the server says of the statement of the session whose server process is
// `backendPid`, asked over a short-lived connection of its own made with
// `parameters`: Running while the session is running a statement (`active` in
// pg_stat_activity) and does not wait on its client, else Ended. Unknown when the
// server cannot be reached or does not answer within the connection's own bounds
// (Connect Timeout to connect, Network Timeout to answer, never asked again).
StatementActivity statementActivity(const ConnectParameters& parameters, int backendPid) noexcept;

} // namespace ado::postgres
