#include "SessionBounds.h"

#include <algorithm>

namespace ado::postgres {
namespace {

constexpr int kFirstServerWithUserTimeout = 120000;
constexpr int kFirstServerWithClientCheck = 140000;
// How often the server looks whether the client is still there while a statement runs, so
// that a statement whose connection the provider gave up ends soon, its locks with it.
constexpr long long kClientCheckMilliseconds = 1000;
// Past the Network Timeout: the provider's own pause between two statements of a transaction is short.
constexpr long long kIdleInTransactionGraceMilliseconds = 2000;

std::string set(const char* name, long long value)
{
    return std::string("SET ") + name + " = " + std::to_string(value) + ";";
}

std::string option(const char* name, long long value)
{
    return std::string(" -c ") + name + "=" + std::to_string(value);
}

} // namespace

SessionBounds SessionBounds::from(const NetworkTimeouts& timeouts)
{
    const long long network = timeouts.network.count();
    SessionBounds bounds{};
    // Probes from half the timeout on, three in its second half: a dead peer is found within the timeout.
    bounds.idleSeconds = std::max<long long>(network / 2, 1);
    bounds.intervalSeconds = std::max<long long>(network / 6, 1);
    bounds.count = 3;
    bounds.userTimeoutMilliseconds = network * 1000;
    bounds.idleInTransactionMilliseconds = network * 1000 + kIdleInTransactionGraceMilliseconds;
    return bounds;
}

std::string serverStartupOptions(const SessionBounds& bounds)
{
    return option("idle_in_transaction_session_timeout", bounds.idleInTransactionMilliseconds)
        + option("tcp_keepalives_idle", bounds.idleSeconds) + option("tcp_keepalives_interval", bounds.intervalSeconds)
        + option("tcp_keepalives_count", bounds.count);
}

std::string serverSessionSettings(const SessionBounds& bounds, int serverVersion)
{
    std::string sql;
    if (serverVersion >= kFirstServerWithUserTimeout)
        sql += set("tcp_user_timeout", bounds.userTimeoutMilliseconds);
    if (serverVersion >= kFirstServerWithClientCheck)
        sql += set("client_connection_check_interval", kClientCheckMilliseconds);
    return sql;
}

} // namespace ado::postgres
