/*
 * Converts PostgreSQL's text output into booleans, date-times and raw bytes, ending in invalid()
 * when a text does not have the expected form. A timestamp with a zone takes the longest path: its
 * offset is split off and subtracted to reach UTC, then the C library turns that instant into
 * local time. The helpers report failure through their return values, and the members of ValueText
 * raise the error.
 */
#include "ValueText.h"

#include <ctime>

namespace ado::postgres {
namespace {

constexpr std::int64_t kMicrosecondsPerSecond = 1'000'000;

// Checks the length before reading, so a text cut off after one digit fails and `value` keeps what
// it had.
bool twoDigits(std::string_view text, std::size_t pos, int& value)
{
    if (pos + 2 > text.size() || text[pos] < '0' || text[pos] > '9' || text[pos + 1] < '0' || text[pos + 1] > '9')
        return false;
    value = (text[pos] - '0') * 10 + (text[pos + 1] - '0');
    return true;
}

// "+HH", "+HH:MM" or "+HH:MM:SS" (or with '-') as seconds east of UTC.
bool zoneOffset(std::string_view text, std::int64_t& seconds)
{
    int parts[3] = {0, 0, 0};
    std::size_t pos = 1;
    for (int& part : parts) {
        if (!twoDigits(text, pos, part))
            return false;
        pos += 2;
        if (pos == text.size())
            break;
        if (text[pos] != ':')
            return false;
        // After the first or second colon another part must follow: "+05:" fails in twoDigits on
        // the next round, while "+05:30" gives 5 * 3600 + 30 * 60 = 19800.
        ++pos;
    }
    if (pos != text.size())
        return false;
    seconds = (parts[0] * 3600 + parts[1] * 60 + parts[2]) * (text[0] == '-' ? -1 : 1);
    return true;
}

// Plain division rounds towards zero, which would leave a negative fraction for instants before
// 1970. For -1 microsecond this gives second -1, and localFromUtc is left with microsecond 999999.
std::int64_t floorDivide(std::int64_t value, std::int64_t divisor)
{
    return value / divisor - ((value % divisor) < 0 ? 1 : 0);
}

// The local time at the instant `utcMicroseconds` (since 1970 in UTC).
bool localFromUtc(std::int64_t utcMicroseconds, core::DateTime& local)
{
    const std::int64_t seconds = floorDivide(utcMicroseconds, kMicrosecondsPerSecond);
    const std::time_t instant = std::time_t(seconds);
    std::tm civil{};
    if (!::localtime_r(&instant, &civil))
        return false;
    core::CivilTime time;
    time.year = civil.tm_year + 1900;
    time.month = civil.tm_mon + 1;
    time.day = civil.tm_mday;
    time.hour = civil.tm_hour;
    time.minute = civil.tm_min;
    time.second = civil.tm_sec;
    time.microsecond = int(utcMicroseconds - seconds * kMicrosecondsPerSecond);
    local = core::fromCivil(time);
    return true;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

} // namespace

bool ValueText::boolean() const
{
    if (text_ == "t")
        return true;
    if (text_ == "f")
        return false;
    invalid("a valid boolean");
}

core::DateTime ValueText::dateTime(ServerType type) const
{
    std::optional<core::DateTime> value;
    switch (type) {
    case ServerType::Time: value = timeOfDay(); break;
    case ServerType::TimestampWithZone: {
        // The zone comes last, so the last sign starts it: in "2024-05-01 12:00:00+02" it stands
        // at 19, and 7200 seconds are taken off to reach 10:00 UTC.
        const std::size_t sign = text_.find_last_of("+-");
        std::int64_t offset = 0;
        // The date's own '-' stand within its first 10 characters.
        if (sign == std::string_view::npos || sign <= 10 || !zoneOffset(text_.substr(sign), offset))
            break;
        const auto stamp = core::parseDateTime(text_.substr(0, sign));
        core::DateTime local;
        if (stamp && localFromUtc(stamp->microseconds - offset * kMicrosecondsPerSecond, local))
            value = local;
        break;
    }
    default: value = core::parseDateTime(text_); break;
    }
    if (!value)
        invalid("a valid date and time");
    return *value;
}

std::string_view ValueText::bytes(std::string& buffer) const
{
    // The prefix check also refuses an empty text, so the subtraction of 2 below cannot wrap; "\x"
    // alone yields no bytes.
    if (text_.size() % 2 != 0 || text_.substr(0, 2) != "\\x")
        invalid("binary data in hex form");
    buffer.resize((text_.size() - 2) / 2);
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        const int high = hexDigit(text_[2 + 2 * i]);
        const int low = hexDigit(text_[3 + 2 * i]);
        if (high < 0 || low < 0)
            invalid("binary data in hex form");
        buffer[i] = char(high * 16 + low);
    }
    return buffer;
}

} // namespace ado::postgres
