/*
 * Converts between microsecond counts, calendar fields and text. Parsing fills a CivilTime and
 * checks its ranges before handing it to fromCivil, which checks nothing itself; formatting goes
 * the other way through toCivil. The two day-number helpers are inverses of each other and work in
 * eras of 400 years, or 146097 days, with years that begin in March.
 */
#include "DateTime.h"

#include <chrono>
#include <cstdio>
#include <ctime>

namespace core {
namespace {

// Days from 1970-01-01 to a civil date (proleptic Gregorian), after H. Hinnant.
std::int64_t daysFromCivil(int y, unsigned m, unsigned d)
{
    // January and February count as the end of the year before, which puts a leap day last in its
    // year. 1970-01-01 becomes year 1969: era 4, yoe 369, doy 306, doe 135080, and 4 * 146097 +
    // 135080 - 719468 = 0.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The divisions take out the leap days passed so far, so that the last day of a leap year does
    // not spill into the next.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

bool digits(std::string_view text, std::size_t pos, std::size_t count, int& value)
{
    // Checked before reading, so callers may ask for digits past the end and simply get false.
    if (pos + count > text.size())
        return false;
    value = 0;
    for (std::size_t i = pos; i < pos + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    return true;
}

int daysInMonth(int year, int month)
{
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    // The month must be 1 to 12, as it indexes the table. 1900 gets 28 days in February, 2000 gets
    // 29.
    return month == 2 && leap ? 29 : kDays[month - 1];
}

} // namespace

DateTime fromCivil(const CivilTime& c)
{
    const std::int64_t days = daysFromCivil(c.year, unsigned(c.month), unsigned(c.day));
    const std::int64_t seconds = days * 86400 + c.hour * 3600 + c.minute * 60 + c.second;
    return DateTime{seconds * 1000000 + c.microsecond};
}

CivilTime toCivil(DateTime value)
{
    constexpr std::int64_t kDay = 86400000000LL;
    // Floor division that cannot overflow, whatever a packet brings.
    std::int64_t days = value.microseconds / kDay;
    std::int64_t rest = value.microseconds % kDay;
    // Division truncates toward zero, so a time before 1970 needs a step back: -1 gives day -1 and
    // rest 86399999999, which is 1969-12-31 23:59:59.999999.
    if (rest < 0) {
        --days;
        rest += kDay;
    }
    CivilTime c;
    civilFromDays(days, c.year, c.month, c.day);
    c.hour = int(rest / 3600000000LL);
    rest %= 3600000000LL;
    c.minute = int(rest / 60000000LL);
    rest %= 60000000LL;
    c.second = int(rest / 1000000);
    c.microsecond = int(rest % 1000000);
    return c;
}

std::optional<DateTime> parseDateTime(std::string_view text)
{
    CivilTime c;
    // The size test stands before text[4] and text[7] are read.
    if (!digits(text, 0, 4, c.year) || text.size() < 10 || text[4] != '-' || !digits(text, 5, 2, c.month)
        || text[7] != '-' || !digits(text, 8, 2, c.day))
        return std::nullopt;
    // The month is tested first because daysInMonth relies on it.
    if (c.month < 1 || c.month > 12 || c.day < 1 || c.day > daysInMonth(c.year, c.month))
        return std::nullopt;
    std::size_t pos = 10;
    if (pos < text.size()) {
        if ((text[pos] != ' ' && text[pos] != 'T') || !digits(text, pos + 1, 2, c.hour)
            || pos + 3 >= text.size() || text[pos + 3] != ':' || !digits(text, pos + 4, 2, c.minute))
            return std::nullopt;
        pos += 6;
        if (pos < text.size()) {
            if (text[pos] != ':' || !digits(text, pos + 1, 2, c.second))
                return std::nullopt;
            pos += 3;
            if (pos < text.size()) {
                if (text[pos] != '.')
                    return std::nullopt;
                std::size_t n = 0;
                int scale = 100000;
                // Each digit weighs a tenth of the one before, so ".5" gives 500000 and ".000001"
                // gives 1. A seventh digit leaves pos short of the end, and the text is refused
                // below.
                for (++pos; pos < text.size() && n < 6; ++pos, ++n, scale /= 10) {
                    if (text[pos] < '0' || text[pos] > '9')
                        return std::nullopt;
                    c.microsecond += (text[pos] - '0') * scale;
                }
                if (n == 0 || pos != text.size())
                    return std::nullopt;
            }
        }
        // Upper bounds are enough, since digits never yields a negative number.
        if (c.hour > 23 || c.minute > 59 || c.second > 59)
            return std::nullopt;
    }
    return fromCivil(c);
}

std::string formatDateTime(DateTime value)
{
    const CivilTime c = toCivil(value);
    char buffer[48];
    if (c.microsecond)
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%06d", c.year, c.month, c.day,
                      c.hour, c.minute, c.second, c.microsecond);
    else
        std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d", c.year, c.month, c.day, c.hour,
                      c.minute, c.second);
    return buffer;
}

DateTime nowLocal()
{
    const auto now = std::chrono::system_clock::now();
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count();
    const std::time_t seconds = static_cast<std::time_t>(us / 1000000);
    std::tm local{};
    localtime_r(&seconds, &local);
    // The fraction comes straight from the clock, because localtime_r works in whole seconds.
    CivilTime c{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                local.tm_min,         local.tm_sec,     int(us % 1000000)};
    return fromCivil(c);
}

} // namespace core
