#pragma once
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace testsupport {

// The texts one after another. GCC 12 warns, wrongly, of "literal" + std::string in
// an optimised build (-Wrestrict, GCC bug 105329); this builds the same text without it.
inline std::string joined(std::initializer_list<std::string_view> parts)
{
    std::size_t size = 0;
    for (const std::string_view part : parts)
        size += part.size();
    std::string text;
    text.reserve(size);
    for (const std::string_view part : parts)
        text.append(part);
    return text;
}

} // namespace testsupport
