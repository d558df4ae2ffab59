#pragma once
#include "ado/NetworkTimeouts.h"

#include <string>

namespace ado::postgres {

// How long each end of a connection goes on with a peer that has stopped
// answering, from the Network Timeout, so that the server lets go of a session
// whose client is gone (its locks, its snapshot, its connection slot) about as
// soon as the client gives the connection up:
// - keepalive probes of an idle TCP connection: the first after `idleSeconds`
//   without traffic, then every `intervalSeconds`, `count` unanswered ones end it;
// - data left unacknowledged (or a peer that takes none) for `userTimeoutMilliseconds` ends it;
// - the server ends a session left idle inside a transaction for
//   `idleInTransactionMilliseconds`: no client of the provider pauses there.
struct SessionBounds {
    long long idleSeconds;
    long long intervalSeconds;
    long long count;
    long long userTimeoutMilliseconds;
    long long idleInTransactionMilliseconds;

    static SessionBounds from(const NetworkTimeouts& timeouts);
};

// The SET statements that give the server's side of a session on a server of
// `serverVersion` (PQserverVersion's form) these bounds. The TCP ones are
// ignored by the server on a Unix socket.
std::string serverSessionSettings(const SessionBounds& bounds, int serverVersion);

} // namespace ado::postgres
