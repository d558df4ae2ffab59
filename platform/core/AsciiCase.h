#pragma once
#include <string_view>

namespace core {

constexpr char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }

// Names (fields, components, settings) compare without regard to ASCII letter case.
// From the end: names of one family ("item_1", "item_2") differ there, so a
// search through them rejects each wrong one at its first character compared.
constexpr bool sameTextAscii(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = a.size(); i-- > 0;)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

} // namespace core
