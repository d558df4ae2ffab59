#include "DeclaredType.h"

#include "core/AsciiCase.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <optional>
#include <string>

namespace ado::sqlite {
namespace {

using ds::FieldType;

struct TypeName {
    // Must be written as normalisedName() produces it, in lower case with single blanks, or it can
    // never match.
    std::string_view name;
    FieldType type;
    bool takesLength; // "(n)" gives the text's length in characters
};

// Whole names are compared, so each spelling needs an entry of its own: "unsigned big int" has
// none and becomes text. The order does not matter as long as no name appears twice.
constexpr std::array kTypeNames = {
    TypeName{"varchar", FieldType::WideString, true},
    TypeName{"char", FieldType::WideString, true},
    TypeName{"character", FieldType::WideString, true},
    TypeName{"text", FieldType::WideString, true},
    TypeName{"nvarchar", FieldType::WideString, true},
    TypeName{"nchar", FieldType::WideString, true},
    TypeName{"character varying", FieldType::WideString, true},
    TypeName{"varying character", FieldType::WideString, true},
    TypeName{"native character", FieldType::WideString, true},
    TypeName{"clob", FieldType::WideString, false},
    TypeName{"integer", FieldType::Integer, false},
    TypeName{"int", FieldType::Integer, false},
    TypeName{"bigint", FieldType::Integer, false},
    TypeName{"smallint", FieldType::Integer, false},
    TypeName{"tinyint", FieldType::Integer, false},
    TypeName{"long", FieldType::Integer, false},
    TypeName{"counter", FieldType::Integer, false},
    TypeName{"autoincrement", FieldType::Integer, false},
    TypeName{"real", FieldType::Float, false},
    TypeName{"float", FieldType::Float, false},
    TypeName{"double", FieldType::Float, false},
    TypeName{"double precision", FieldType::Float, false},
    TypeName{"numeric", FieldType::Float, false},
    TypeName{"decimal", FieldType::Float, false},
    TypeName{"currency", FieldType::Float, false},
    TypeName{"money", FieldType::Float, false},
    TypeName{"boolean", FieldType::Boolean, false},
    TypeName{"bool", FieldType::Boolean, false},
    TypeName{"bit", FieldType::Boolean, false},
    TypeName{"yesno", FieldType::Boolean, false},
    TypeName{"logical", FieldType::Boolean, false},
    TypeName{"date", FieldType::DateTime, false},
    TypeName{"datetime", FieldType::DateTime, false},
    TypeName{"timestamp", FieldType::DateTime, false},
    TypeName{"time", FieldType::DateTime, false},
    TypeName{"blob", FieldType::Blob, false},
    TypeName{"binary", FieldType::Blob, false},
    TypeName{"varbinary", FieldType::Blob, false},
    TypeName{"longbinary", FieldType::Blob, false},
    TypeName{"image", FieldType::Blob, false},
    TypeName{"oleobject", FieldType::Blob, false},
};

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The type's name in lower case with single blanks between its words.
std::string normalisedName(std::string_view text)
{
    std::string name;
    bool pendingBlank = false;
    for (char c : text) {
        if (isBlank(c)) {
            // A run of blanks is only remembered here and written once another word follows.
            // Leading blanks are dropped because the name is still empty, trailing ones because
            // nothing comes after: "  Double   PRECISION " becomes "double precision".
            pendingBlank = !name.empty();
            continue;
        }
        if (pendingBlank)
            name.push_back(' ');
        pendingBlank = false;
        name.push_back(core::asciiLower(c));
    }
    return name;
}

// Blanks and comments, which SQL reads as one blank and the declared type keeps as written.
std::size_t skipBlanks(std::string_view text, std::size_t pos)
{
    while (pos < text.size()) {
        if (isBlank(text[pos])) {
            ++pos;
        } else if (text.substr(pos, 2) == "/*") {
            const std::size_t end = text.find("*/", pos + 2);
            pos = end == std::string_view::npos ? text.size() : end + 2;
        } else if (text.substr(pos, 2) == "--") {
            const std::size_t end = text.find('\n', pos + 2);
            pos = end == std::string_view::npos ? text.size() : end + 1;
        } else {
            break;
        }
    }
    return pos;
}

// The value of the number literal at the start of `text` as SQL reads it: an
// integer, decimal or 0x hexadecimal, or a real such as 2.5, .5e1 or 1e1;
// nothing for one that is not there or does not fit.
std::optional<double> numberLiteral(std::string_view text)
{
    const char* end = text.data() + text.size();
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        std::uint64_t value = 0;
        if (std::from_chars(text.data() + 2, end, value, 16).ec != std::errc())
            return std::nullopt;
        return double(value);
    }
    // What SQL writes as a number is what from_chars reads (no sign: that was read before).
    double value = 0;
    if (std::from_chars(text.data(), end, value).ec != std::errc())
        return std::nullopt;
    return value;
}

// The length in "(n)" or "(n, m)": the first argument, a number as SQL reads the
// literal (+3, 0x3 and 3.0 are 3, 1e1 is 10; SQLite's own estimate of a
// column's size reads only the first digits, 1 for 1e1, but no one declaring
// 1e1 means 1). A text holds whole characters, so 2.5 holds 2. 0 for none: no
// number, or one below 1 or beyond 32 bits.
std::uint32_t lengthArgument(std::string_view arguments)
{
    std::size_t pos = skipBlanks(arguments, 0);
    bool negative = false;
    if (pos < arguments.size() && (arguments[pos] == '+' || arguments[pos] == '-')) {
        negative = arguments[pos] == '-';
        pos = skipBlanks(arguments, pos + 1);
    }
    const std::optional<double> value = numberLiteral(arguments.substr(pos));
    if (!value || negative || !(*value >= 1) || *value >= 4294967296.0)
        return 0;
    return std::uint32_t(*value);
}

} // namespace

ColumnType columnTypeFromDeclared(std::string_view declared)
{
    const std::size_t open = declared.find('(');
    // Without a parenthesis `open` is npos and the whole text is the name. Words after the
    // parenthesis are not part of it: "varchar(50) binary" is looked up as "varchar".
    const std::string name = normalisedName(declared.substr(0, open));
    for (const TypeName& known : kTypeNames) {
        if (known.name != name)
            continue;
        ColumnType result{known.type, 0};
        // Other types keep size 0 even with an argument, as in "decimal(10,2)". When the
        // parenthesis is the last character, substr gets the text's own length, which is allowed
        // and yields an empty argument.
        if (known.takesLength && open != std::string_view::npos)
            result.size = lengthArgument(declared.substr(open + 1));
        return result;
    }
    return ColumnType{};
}

std::vector<ds::FieldDesc> describeColumns(sqlite3_stmt* statement)
{
    const int count = sqlite3_column_count(statement);
    std::vector<ds::FieldDesc> columns;
    columns.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        // Null when SQLite runs out of memory; the column then gets an empty name.
        const char* name = sqlite3_column_name(statement, i);
        // Null for a result that is not a plain table column, such as count(*) or a + 1; the empty
        // text passed on instead makes it WideString.
        const char* declared = sqlite3_column_decltype(statement, i);
        const ColumnType type = columnTypeFromDeclared(declared ? declared : "");
        ds::FieldDesc desc;
        desc.name = name ? name : "";
        desc.type = type.type;
        desc.size = type.size;
        columns.push_back(std::move(desc));
    }
    return columns;
}

} // namespace ado::sqlite
