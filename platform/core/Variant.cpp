/*
 * Turns variants into UTF-8 text and compares them, in both cases by switching on the type tag.
 * Integers, booleans and date-times are all read from integer_, strings and bytes through
 * rawText().
 */
#include "Variant.h"

#include <charconv>
#include <cstring>

namespace core {

std::string formatFloat(double value)
{
    char buffer[32];
    // Without a precision, to_chars writes the shortest text that reads back as the same double.
    // That is at most 24 characters, so the buffer cannot run out.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

void Variant::toUnicode(std::string& out) const
{
    switch (type_) {
    case VarType::Null: out.clear(); return;
    case VarType::UnicodeString: out.assign(rawText()); return;
    case VarType::AnsiString: decodeToUtf8(rawText(), codePage_, out); return;
    case VarType::Integer: out = std::to_string(integer_); return;
    case VarType::Float: out = formatFloat(float_); return;
    case VarType::Boolean: out = integer_ ? "True" : "False"; return;
    case VarType::DateTime: out = formatDateTime(DateTime{integer_}); return;
    case VarType::Bytes: {
        static constexpr char kHex[] = "0123456789ABCDEF";
        out.clear();
        out.reserve(text_.size() * 2);
        for (unsigned char c : rawText()) {
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
        return;
    }
    }
}

void Variant::toUnicode(TextBuffer& out) const
{
    // Text that needs no conversion is copied straight into the buffer's existing room, without a
    // temporary string.
    if (type_ == VarType::UnicodeString || (type_ == VarType::AnsiString && isAscii(rawText()))) {
        out.assign(rawText());
        return;
    }
    std::string text;
    toUnicode(text);
    out.assign(text);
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
    // The same bytes under different code pages are unequal, even when both decode to the same
    // text.
    case VarType::AnsiString: return a.codePage_ == b.codePage_ && a.rawText() == b.rawText();
    case VarType::UnicodeString:
    case VarType::Bytes: return a.rawText() == b.rawText();
    // Comparing bits lets a NaN equal its own copy; comparing values lets 0.0 equal -0.0.
    case VarType::Float: return std::memcmp(&a.float_, &b.float_, sizeof(double)) == 0 || a.float_ == b.float_;
    default: return a.integer_ == b.integer_;
    }
}

} // namespace core
