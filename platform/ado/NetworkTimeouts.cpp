/*
 * Reads both wait limits from the settings: from() starts with the struct's defaults, and
 * seconds() replaces each whose key is given, or throws.
 */
#include "NetworkTimeouts.h"

#include "OleException.h"

#include "core/AsciiCase.h"
#include "core/NumberText.h"

#include <cstdint>

namespace ado {
namespace {

constexpr std::string_view kConnectTimeout = "Connect Timeout";
constexpr std::string_view kNetworkTimeout = "Network Timeout";
constexpr std::uint32_t kMostSeconds = 86400; // a day: far beyond any sensible wait, and safe in milliseconds

std::chrono::seconds seconds(const ConnectionString& settings, std::string_view key, std::chrono::seconds otherwise)
{
    const std::optional<std::string> text = settings.value(key);
    if (!text)
        return otherwise;
    std::uint32_t number = 0;
    // Emptiness is tested first because front() needs a character. A key given with an empty value
    // is thus an error, not the default; "0" and "86401" are refused too, "1" and "86400" pass.
    if (text->empty() || text->front() == '+' || !core::parseNumber(*text, number) || number < 1
        || number > kMostSeconds)
        throw EOleException(ErrorKind::Setting,
                            settings.messageAbout(key,
                                                  "The " + std::string(key) + " '" + *text
                                                      + "' is not a number of seconds from 1 to "
                                                      + std::to_string(kMostSeconds) + "."));
    return std::chrono::seconds(number);
}

} // namespace

NetworkTimeouts NetworkTimeouts::from(const ConnectionString& settings)
{
    NetworkTimeouts timeouts;
    // The connect limit is read first, so it is the one reported when both are wrong.
    timeouts.connect = seconds(settings, kConnectTimeout, timeouts.connect);
    timeouts.network = seconds(settings, kNetworkTimeout, timeouts.network);
    return timeouts;
}

// Letter case is ignored but spacing counts: "connect timeout" matches, "ConnectTimeout" does not.
bool NetworkTimeouts::isTimeoutKey(std::string_view key)
{
    return core::sameTextAscii(key, kConnectTimeout) || core::sameTextAscii(key, kNetworkTimeout);
}

} // namespace ado
