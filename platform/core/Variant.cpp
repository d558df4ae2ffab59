#include "Variant.h"

#include <charconv>
#include <cstring>

namespace core {

std::string formatFloat(double value)
{
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void Variant::toUnicode(std::string& out) const
{
    switch (type_) {
    case VarType::Null: out.clear(); return;
    case VarType::UnicodeString: out.assign(text_); return;
    case VarType::AnsiString: decodeToUtf8(text_, codePage_, out); return;
    case VarType::Integer: out = std::to_string(integer_); return;
    case VarType::Float: out = formatFloat(float_); return;
    case VarType::Boolean: out = integer_ ? "True" : "False"; return;
    case VarType::DateTime: out = formatDateTime(DateTime{integer_}); return;
    case VarType::Bytes: {
        static constexpr char kHex[] = "0123456789ABCDEF";
        out.clear();
        out.reserve(text_.size() * 2);
        for (unsigned char c : text_) {
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
        return;
    }
    }
}

std::string Variant::toUnicode() const
{
    std::string out;
    toUnicode(out);
    return out;
}

bool operator==(const Variant& a, const Variant& b)
{
    if (a.type_ != b.type_)
        return false;
    switch (a.type_) {
    case VarType::Null: return true;
    case VarType::AnsiString: return a.codePage_ == b.codePage_ && a.text_ == b.text_;
    case VarType::UnicodeString:
    case VarType::Bytes: return a.text_ == b.text_;
    case VarType::Float: return std::memcmp(&a.float_, &b.float_, sizeof(double)) == 0 || a.float_ == b.float_;
    default: return a.integer_ == b.integer_;
    }
}

} // namespace core
