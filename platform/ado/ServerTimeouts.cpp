/*
 * Reads the two time bounds from the connection string. from() starts with the struct's defaults
 * and passes each through seconds(), which returns it unchanged when the key is absent and throws
 * on a bad value instead of falling back to it.
 */
#include "ServerTimeouts.h"

#include "OleException.h"

#include "core/AsciiCase.h"
#include "core/NumberText.h"

#include <cstdint>

namespace ado {
namespace {

constexpr std::uint32_t kLongestSeconds = 86400;

std::chrono::seconds seconds(const ConnectionString& settings, const char* key, std::chrono::seconds given)
{
    const auto value = settings.value(key);
    if (!value)
        return given;
    std::uint32_t number = 0;
    // The order matters: front() needs a text that is not empty, and number is compared only once
    // it has parsed. "0", "+5" and "86401" throw; "86400" passes.
    if (value->empty() || value->front() == '+' || !core::parseNumber(*value, number) || number < 1
        || number > kLongestSeconds)
        throw EOleException("The connection string's " + std::string(key) + " is '" + *value
                            + "'; it must be a whole number of seconds from 1 to " + std::to_string(kLongestSeconds)
                            + ".");
    return std::chrono::seconds(number);
}

} // namespace

ServerTimeouts ServerTimeouts::from(const ConnectionString& settings)
{
    ServerTimeouts timeouts;
    timeouts.connect = seconds(settings, "Connect Timeout", timeouts.connect);
    timeouts.network = seconds(settings, "Network Timeout", timeouts.network);
    return timeouts;
}

bool ServerTimeouts::isTimeoutKey(std::string_view key)
{
    return core::sameTextAscii(key, "Connect Timeout") || core::sameTextAscii(key, "Network Timeout");
}

} // namespace ado
