#pragma once
#include "ConnectParameters.h"

#include "ado/StatementActivity.h"

namespace ado::mariadb {

// Asks what the server says of the statement of the session numbered `sessionId`
// (its CONNECTION_ID()), over a short-lived connection of its own made with
// `parameters`: Running while the process list shows the session running a
// statement and not reading from or writing to its client; else Ended. Unknown
// when the server cannot be reached or does not answer within the connection's
// own bounds (Connect Timeout to connect, Network Timeout to answer, never asked
// again). A session is a thread of the one server process, which a stop freezes
// whole, so that no sign of progress is needed besides.
class ActivityProbe {
public:
    ActivityProbe(const ConnectParameters& parameters, unsigned long sessionId)
        : parameters_(parameters), sessionId_(sessionId)
    {
    }

    StatementActivity statementActivity() noexcept;

private:
    const ConnectParameters& parameters_;
    unsigned long sessionId_;
};

} // namespace ado::mariadb
