#pragma once
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace core {

// A whole text (already trimmed) read as a number; a leading '+' is allowed,
// which from_chars itself does not take.
template <typename Number>
bool parseNumber(std::string_view text, Number& value)
{
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
        text.remove_prefix(1);
    if (text.empty())
        return false;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size();
}

// A double with no fraction in [-2^63, 2^63), the range an int64 holds exactly.
inline bool integralDouble(double value, std::int64_t& out)
{
    if (!(std::trunc(value) == value && value >= -9223372036854775808.0 && value < 9223372036854775808.0))
        return false;
    out = static_cast<std::int64_t>(value);
    return true;
}

} // namespace core
