#pragma once
#include <cstddef>
#include <string>
#include <string_view>

namespace testsupport {

// A test name for the case at `index` of a table, made from its text: the case's
// number, then the text's ASCII letters and digits with every other run turned
// into one '_' and cut to 40 characters. The number keeps names unique and
// stable; the text says which case it is.
inline std::string caseName(std::size_t index, std::string_view text)
{
    std::string name = std::to_string(index);
    bool gap = true;
    for (const char c : text) {
        if (name.size() >= 40)
            break;
        const bool word = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (word) {
            if (gap)
                name += '_';
            name += c;
        }
        gap = !word;
    }
    return name;
}

} // namespace testsupport
