#pragma once
#include "CodePage.h"
#include "DateTime.h"
#include "TextBuffer.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace core {

enum class VarType : std::uint8_t { Null, UnicodeString, AnsiString, Integer, Float, Boolean, DateTime, Bytes };

// A value of one of the kinds data travels in. Unicode text is held as UTF-8;
// 8-bit text keeps the code page it is written in. The setters reuse the
// storage already held, so a variant refilled row after row allocates nothing.
class Variant {
public:
    Variant() = default;

    static Variant unicode(std::string_view utf8) { Variant v; v.setUnicode(utf8); return v; }
    static Variant ansi(std::string_view bytes, CodePage cp) { Variant v; v.setAnsi(bytes, cp); return v; }
    static Variant integer(std::int64_t value) { Variant v; v.setInteger(value); return v; }
    static Variant floating(double value) { Variant v; v.setFloat(value); return v; }
    static Variant boolean(bool value) { Variant v; v.setBoolean(value); return v; }
    static Variant dateTime(DateTime value) { Variant v; v.setDateTime(value); return v; }
    static Variant bytes(std::string_view data) { Variant v; v.setBytes(data); return v; }

    VarType type() const { return type_; }
    bool isNull() const { return type_ == VarType::Null; }
    bool isText() const { return type_ == VarType::UnicodeString || type_ == VarType::AnsiString; }

    void setNull() { type_ = VarType::Null; }
    void setUnicode(std::string_view utf8) { type_ = VarType::UnicodeString; text_.assign(utf8); }
    void setAnsi(std::string_view bytes, CodePage cp) { type_ = VarType::AnsiString; text_.assign(bytes); codePage_ = cp; }
    void setInteger(std::int64_t value) { type_ = VarType::Integer; integer_ = value; }
    void setFloat(double value) { type_ = VarType::Float; float_ = value; }
    void setBoolean(bool value) { type_ = VarType::Boolean; integer_ = value ? 1 : 0; }
    void setDateTime(DateTime value) { type_ = VarType::DateTime; integer_ = value.microseconds; }
    void setBytes(std::string_view data) { type_ = VarType::Bytes; text_.assign(data); }

    // Storage for a setter that fills the text in place; the kind is set first.
    TextBuffer& unicodeBuffer() { type_ = VarType::UnicodeString; return text_; }
    TextBuffer& ansiBuffer(CodePage cp) { type_ = VarType::AnsiString; codePage_ = cp; return text_; }
    TextBuffer& bytesBuffer() { type_ = VarType::Bytes; return text_; }

    // The raw bytes of a text or bytes value (UTF-8 for Unicode text); empty otherwise.
    std::string_view rawText() const { return text_.view(); }
    CodePage codePage() const { return type_ == VarType::AnsiString ? codePage_ : kCodePageUtf8; }
    std::int64_t integerValue() const { return integer_; }
    double floatValue() const { return float_; }
    bool booleanValue() const { return integer_ != 0; }
    DateTime dateTimeValue() const { return DateTime{integer_}; }

    // The value as UTF-8 text: 8-bit text decoded with its own code page, numbers
    // and dates in their plain text form, bytes as hex, null as the empty text.
    std::string toUnicode() const;
    void toUnicode(std::string& out) const;
    void toUnicode(TextBuffer& out) const;

    friend bool operator==(const Variant& a, const Variant& b);

private:
    VarType type_ = VarType::Null;
    CodePage codePage_ = kCodePageUtf8;
    std::int64_t integer_ = 0;
    double float_ = 0;
    TextBuffer text_;
};

// Shortest text that reads back as the same double ("1.5", "100", "1e+300").
std::string formatFloat(double value);

} // namespace core
