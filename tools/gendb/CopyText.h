#pragma once
#include <optional>
#include <string>

namespace gendb {

// Appends `value` in COPY's text format: backslash escapes for the characters
// that end a value or a row, \N for null.
inline void appendCopyValue(std::string& out, const std::optional<std::string>& value)
{
    if (!value) {
        out += "\\N";
        return;
    }
    for (char c : *value) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        default: out.push_back(c);
        }
    }
}

} // namespace gendb
