/*
 * Turns a clock reading into minute-and-second text: stampSeparator settles what stands in
 * between, and formatStamp joins the two numbers with it.
 */
#include "TimeStamp.h"

#include <cstdio>

namespace actions {

std::string stampSeparator(const std::optional<std::string>& localeSeparator)
{
    if (!localeSeparator)
        return ":";
    if (localeSeparator->empty())
        return {};
    // Compared as unsigned char because plain char may be signed, which would let a byte such as
    // 0xB5 pass as negative.
    if (localeSeparator->size() == 1 && static_cast<unsigned char>((*localeSeparator)[0]) < 0x80)
        return *localeSeparator;
    return ":";
}

std::string formatStamp(core::DateTime time, std::string_view separator)
{
    const core::CivilTime civil = core::toCivil(time);
    // Room for two digits and the terminating null: minute 5 becomes "05".
    char minutes[3], seconds[3];
    std::snprintf(minutes, sizeof minutes, "%02d", civil.minute);
    std::snprintf(seconds, sizeof seconds, "%02d", civil.second);
    std::string stamp(minutes);
    stamp.append(separator);
    stamp.append(seconds);
    return stamp;
}

} // namespace actions
