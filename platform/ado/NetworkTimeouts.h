#pragma once
#include "ConnectionString.h"

#include <chrono>
#include <string_view>

namespace ado {

// How long a server provider waits on its server, from the connection string's
// `Connect Timeout=N` and `Network Timeout=N` (whole seconds from 1 to 86400):
// - connect: the whole of connecting and logging in (default 15 s);
// - network: how long a connection may carry nothing, no byte either way, while
//   the provider waits on it for a statement (default 30 s). A slow server that
//   still sends is waited for; after a silence this long the provider asks the
//   server whether it is still at work on the statement, and waits as long again
//   while it is (how often, each provider says); a server that cannot say so
//   counts as lost.
// The provider takes both keys itself; they are never passed to a client library.
struct NetworkTimeouts {
    std::chrono::seconds connect{15};
    std::chrono::seconds network{30};

    // Throws EOleException naming the key for a value that is not such a number.
    static NetworkTimeouts from(const ConnectionString& settings);
    static bool isTimeoutKey(std::string_view key);
};

} // namespace ado
