/*
 * Converts a value into the form a column stores. convertToFieldType settles the plain Unicode
 * copy, aliasing and null, then picks a helper by the column's type. Helpers for numbers,
 * Booleans, dates and blobs write `out` only after the input has converted and otherwise end in
 * invalidValue. The text helpers check the code page or decode into a temporary before they open
 * out's buffer, so `out` keeps its old value on failure.
 */
#include "Field.h"

#include "DatabaseError.h"

#include "core/AsciiCase.h"
#include "core/Exception.h"
#include "core/NumberText.h"

#include <string>

namespace ds {
namespace {

using core::Variant;
using core::VarType;

[[noreturn]] void invalidValue(const FieldDesc& desc)
{
    throw EDatabaseError("Invalid value for field '" + desc.name + "'");
}

// Strips spaces and tabs only; a line break stays part of the text. The result is a view into the
// caller's bytes.
std::string_view trimBlanks(std::string_view text)
{
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Shared by the integer and double paths. Blanks around the number do not count, so " 42 " reads
// like "42".
template <typename Number>
bool parseWhole(std::string_view text, Number& value)
{
    return core::parseNumber(trimBlanks(text), value);
}

// Conversions through iconv fail only for a code page it lacks: found out before `out` is touched.
void requireCodePage(core::CodePage codePage)
{
    if (codePage != core::kCodePageUtf8 && !core::iconvName(codePage))
        throw core::EConvertError("Code page " + std::to_string(codePage) + " is not supported");
}

bool needsIconv(std::string_view text, core::CodePage codePage)
{
    // ASCII text skips the code page check, even for a page iconv lacks.
    return codePage != core::kCodePageUtf8 && !core::isAscii(text);
}

// A Unicode column's size describes it; the text is kept whole.
void toWideString(const Variant& value, Variant& out)
{
    // Decoding finishes in a temporary before setUnicode runs, so an exception leaves `out` as it
    // was.
    if (value.type() == VarType::AnsiString && needsIconv(value.rawText(), value.codePage())) {
        out.setUnicode(core::decodeToUtf8(value.rawText(), value.codePage()));
        return;
    }
    value.toUnicode(out.unicodeBuffer());
}

void toString(const Variant& value, const FieldDesc& desc, core::CodePage ansiCodePage, Variant& out)
{
    const core::CodePage codePage = desc.codePage != 0 ? desc.codePage : ansiCodePage;
    // Size 0 means no limit, so npos keeps the comparisons and cuts below from shortening
    // anything.
    const std::size_t maxBytes = desc.size > 0 ? desc.size : std::string::npos;
    switch (value.type()) {
    case VarType::UnicodeString:
        if (needsIconv(value.rawText(), codePage))
            requireCodePage(codePage);
        core::encodeFromUtf8(value.rawText(), codePage, maxBytes, out.ansiBuffer(codePage));
        return;
    case VarType::AnsiString: {
        const std::string_view bytes = value.rawText();
        // Same code page and short enough: the bytes are taken over without a conversion.
        if (value.codePage() == codePage && bytes.size() <= maxBytes) {
            out.setAnsi(bytes, codePage);
        } else if (value.codePage() == codePage && (codePage == core::kCodePageUtf8 || core::isAscii(bytes))) {
            // The cut backs up to a whole character: "aé" is 3 bytes in UTF-8, so a limit of 2
            // leaves "a". In ASCII text every byte is a character.
            out.setAnsi(bytes.substr(0, core::utf8PrefixLength(bytes, maxBytes)), codePage);
        } else {
            // Another code page, or a cut that must respect multi-byte characters: go through Unicode.
            const std::string utf8 = core::decodeToUtf8(bytes, value.codePage());
            if (needsIconv(utf8, codePage))
                requireCodePage(codePage);
            core::encodeFromUtf8(utf8, codePage, maxBytes, out.ansiBuffer(codePage));
        }
        return;
    }
    case VarType::Integer:
    case VarType::Float:
    case VarType::Boolean:
    case VarType::DateTime: {
        // Numbers and dates obey the byte limit like text: 12345 in a 3-byte column is stored as
        // "123".
        const std::string text = value.toUnicode();
        core::encodeFromUtf8(text, codePage, maxBytes, out.ansiBuffer(codePage));
        return;
    }
    // Raw bytes end here: they carry no code page to read them as text.
    default: invalidValue(desc);
    }
}

void toInteger(const Variant& value, const FieldDesc& desc, Variant& out)
{
    switch (value.type()) {
    case VarType::Integer: out.setInteger(value.integerValue()); return;
    case VarType::Boolean: out.setInteger(value.booleanValue() ? 1 : 0); return;
    case VarType::Float: {
        std::int64_t integral = 0;
        // A double must be whole: 3.0 becomes 3, while 2.5 is refused instead of rounded.
        if (core::integralDouble(value.floatValue(), integral)) {
            out.setInteger(integral);
            return;
        }
        break;
    }
    case VarType::UnicodeString:
    case VarType::AnsiString: {
        std::int64_t parsed = 0;
        if (parseWhole(value.rawText(), parsed)) {
            out.setInteger(parsed);
            return;
        }
        break;
    }
    default: break;
    }
    invalidValue(desc);
}

void toFloat(const Variant& value, const FieldDesc& desc, Variant& out)
{
    switch (value.type()) {
    // Integers beyond 2^53 may lose their last digits: 9007199254740993 becomes 9007199254740992.
    case VarType::Integer: out.setFloat(static_cast<double>(value.integerValue())); return;
    case VarType::Float: out.setFloat(value.floatValue()); return;
    case VarType::UnicodeString:
    case VarType::AnsiString: {
        double parsed = 0;
        if (parseWhole(value.rawText(), parsed)) {
            out.setFloat(parsed);
            return;
        }
        break;
    }
    // Unlike toInteger, this has no Boolean case, so true is refused here.
    default: break;
    }
    invalidValue(desc);
}

void toBoolean(const Variant& value, const FieldDesc& desc, Variant& out)
{
    switch (value.type()) {
    case VarType::Boolean: out.setBoolean(value.booleanValue()); return;
    // Integers are looser than text: the number 2 counts as true, but the text "2" is refused.
    case VarType::Integer: out.setBoolean(value.integerValue() != 0); return;
    case VarType::UnicodeString:
    case VarType::AnsiString: {
        const std::string_view text = trimBlanks(value.rawText());
        if (core::sameTextAscii(text, "true") || text == "1") {
            out.setBoolean(true);
            return;
        }
        if (core::sameTextAscii(text, "false") || text == "0") {
            out.setBoolean(false);
            return;
        }
        break;
    }
    default: break;
    }
    invalidValue(desc);
}

void toDateTime(const Variant& value, const FieldDesc& desc, Variant& out)
{
    if (value.type() == VarType::DateTime) {
        out.setDateTime(value.dateTimeValue());
        return;
    }
    // Numbers are not read as dates; only text is parsed.
    if (value.isText()) {
        if (const auto parsed = core::parseDateTime(trimBlanks(value.rawText()))) {
            out.setDateTime(*parsed);
            return;
        }
    }
    invalidValue(desc);
}

void toBlob(const Variant& value, const FieldDesc& desc, Variant& out)
{
    if (value.type() == VarType::Bytes || value.isText()) {
        // Text goes in as its stored bytes, with no code page conversion, so the same word can
        // give different blobs from Unicode and 8-bit values.
        out.setBytes(value.rawText());
        return;
    }
    invalidValue(desc);
}

} // namespace

void convertToFieldType(const Variant& value, const FieldDesc& desc, core::CodePage ansiCodePage, Variant& out)
{
    // Unicode text into a Unicode column, by far the most common assignment: a plain copy.
    if (desc.type == FieldType::WideString && value.type() == VarType::UnicodeString && &value != &out) {
        out.unicodeBuffer().assign(value.rawText());
        return;
    }
    // The helpers read `value` while they fill out's buffer, so one object in both roles would
    // overwrite its own input. The copy has another address, which ends the recursion after one
    // level.
    if (&value == &out) {
        const Variant copy = value;
        convertToFieldType(copy, desc, ansiCodePage, out);
        return;
    }
    // Null fits every column type and is settled here, so the helpers need no case for it.
    if (value.isNull()) {
        out.setNull();
        return;
    }
    switch (desc.type) {
    case FieldType::WideString: toWideString(value, out); return;
    case FieldType::String: toString(value, desc, ansiCodePage, out); return;
    case FieldType::Integer: toInteger(value, desc, out); return;
    case FieldType::Float: toFloat(value, desc, out); return;
    case FieldType::Boolean: toBoolean(value, desc, out); return;
    case FieldType::DateTime: toDateTime(value, desc, out); return;
    case FieldType::Blob: toBlob(value, desc, out); return;
    }
    // Reached only when desc.type holds a number outside the enumerators.
    invalidValue(desc);
}

} // namespace ds
