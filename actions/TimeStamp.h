#pragma once
#include "core/DateTime.h"

#include <optional>
#include <string>
#include <string_view>

namespace actions {

// The separator a time stamp uses, from the one the locale gives: a single
// one-byte character as it is, nothing when the locale gives the empty text,
// ":" when it gives none or a longer one.
std::string stampSeparator(const std::optional<std::string>& localeSeparator);

// Minutes and seconds of `time`, two digits each, joined by `separator` ("nn:ss").
std::string formatStamp(core::DateTime time, std::string_view separator);

} // namespace actions
