#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// A local, zone-less point in time: microseconds since 1970-01-01 00:00:00.
struct DateTime {
    std::int64_t microseconds = 0;
    friend bool operator==(DateTime, DateTime) = default;
};

struct CivilTime {
    int year = 1970, month = 1, day = 1, hour = 0, minute = 0, second = 0, microsecond = 0;
};

DateTime fromCivil(const CivilTime& civil);
CivilTime toCivil(DateTime value);

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM[:SS[.ffffff]]" (a 'T' may stand for the blank).
std::optional<DateTime> parseDateTime(std::string_view text);
// "YYYY-MM-DD HH:MM:SS", with ".ffffff" when there are fractions of a second.
std::string formatDateTime(DateTime value);

DateTime nowLocal();

} // namespace core
