#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tools {

// Why a tool that works through `providers` cannot use the connection string `text` of
// its --connection option: no Key=Value settings, no Provider, or another one. Empty
// when it can. Never quotes the string, which may hold a password.
std::optional<std::string> connectionOptionProblem(std::string_view text, std::span<const std::string_view> providers);

} // namespace tools
