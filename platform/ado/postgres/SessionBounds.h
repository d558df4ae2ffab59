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

// The server's side of a session gets these bounds from its start, as the
// startup packet's options ("-c name=value ..."), so that a session cut off
// while it logs in is ended as well; every server since 9.6 knows them. The TCP
// ones are ignored by the server on a Unix socket.
std::string serverStartupOptions(const SessionBounds& bounds);
// The SET statements for the bounds that only later servers know, for a server of
// `serverVersion` (PQserverVersion's form); empty when it knows none of them.
std::string serverSessionSettings(const SessionBounds& bounds, int serverVersion);

} // namespace ado::postgres
