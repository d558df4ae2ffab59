#include "ConnectionOption.h"

#include "ado/ConnectionString.h"
#include "ado/OleException.h"
#include "core/AsciiCase.h"

#include <algorithm>

namespace tools {

std::optional<std::string> connectionOptionProblem(std::string_view text, std::span<const std::string_view> providers)
{
    ado::ConnectionString settings;
    try {
        settings = ado::ConnectionString::parse(text);
    } catch (const ado::EOleException& error) {
        return std::string("--connection is not one of Key=Value settings separated by ';' (") + error.what() + ")";
    }
    const std::string provider = settings.value("Provider").value_or("");
    if (std::any_of(providers.begin(), providers.end(),
                    [&](std::string_view known) { return core::sameTextAscii(provider, known); }))
        return std::nullopt;
    std::string known;
    for (std::size_t i = 0; i < providers.size(); ++i)
        known += (i == 0 ? "" : i + 1 == providers.size() ? " or " : ", ") + ("Provider=" + std::string(providers[i]));
    const std::string named = settings.isHidden("Provider") ? std::string("--connection names a provider after the password")
        : provider.empty()                                   ? std::string("--connection names no Provider")
                                                             : "--connection names the provider '" + provider + "'";
    return named
        + "; it takes " + known;
}

} // namespace tools
