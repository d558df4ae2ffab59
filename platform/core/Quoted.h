#pragma once
#include <string>
#include <string_view>

namespace core {

// `text` in double quotes, each double quote inside doubled: the form both SQL
// identifiers and connection string values take.
inline std::string doubleQuoted(std::string_view text)
{
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted.push_back('"');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

} // namespace core
