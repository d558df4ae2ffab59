#pragma once
#include "ConnectionString.h"

#include <chrono>
#include <string_view>

namespace ado {

// The two bounds of every server provider, read from the connection string:
// "Connect Timeout" (seconds to connect, default 15) and "Network Timeout"
// (seconds a connection may carry nothing, no byte either way, while a
// statement runs before it counts as lost, default 30).
struct ServerTimeouts {
    std::chrono::seconds connect{15};
    std::chrono::seconds network{30};

    // Throws EOleException for a value that is not a whole number of seconds
    // from 1 to 86400: no wait is without a bound.
    static ServerTimeouts from(const ConnectionString& settings);
    // True for "Connect Timeout" and "Network Timeout", in any letter case.
    static bool isTimeoutKey(std::string_view key);
};

} // namespace ado
