/*
 * Reads one SQLite value as a requested type by switching on the storage class the row actually
 * holds. A value that converts is returned straight from its case; the rest break out of the
 * switch and end in invalid(), which throws. Text loses its outer spaces before it is parsed as a
 * number, boolean or date, whereas text() returns it untrimmed, and invalid() quotes it that way.
 */
#include "ColumnValue.h"

#include "ado/OleException.h"

#include "core/AsciiCase.h"
#include "core/NumberText.h"
#include "core/Variant.h"

namespace ado::sqlite {
namespace {

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ')
        text.remove_suffix(1);
    return text;
}

template <typename Number> bool parseWhole(std::string_view text, Number& value)
{
    return core::parseNumber(trimmed(text), value);
}

} // namespace

std::string_view ColumnValue::text() const
{
    // Floats are formatted here rather than by SQLite, and the view then points into floatText_,
    // so it must not outlive this object.
    if (sqlite3_value_type(value_) == SQLITE_FLOAT) {
        floatText_ = core::formatFloat(sqlite3_value_double(value_));
        return floatText_;
    }
    const auto* bytes = reinterpret_cast<const char*>(sqlite3_value_text(value_));
    // The length is asked for after sqlite3_value_text, since that call may convert the value and
    // so change its byte count.
    return {bytes ? bytes : "", std::size_t(sqlite3_value_bytes(value_))};
}

std::int64_t ColumnValue::integer() const
{
    switch (sqlite3_value_type(value_)) {
    case SQLITE_INTEGER: return sqlite3_value_int64(value_);
    case SQLITE_FLOAT: {
        std::int64_t value = 0;
        if (core::integralDouble(sqlite3_value_double(value_), value))
            return value;
        break;
    }
    case SQLITE_TEXT: {
        std::int64_t value = 0;
        if (parseWhole(text(), value))
            return value;
        break;
    }
    default: break;
    }
    invalid("a valid integer");
}

double ColumnValue::floating() const
{
    switch (sqlite3_value_type(value_)) {
    case SQLITE_INTEGER:
    // An integer is converted to double here, so one beyond 2^53 in size may be rounded.
    case SQLITE_FLOAT: return sqlite3_value_double(value_);
    case SQLITE_TEXT: {
        double value = 0;
        if (parseWhole(text(), value))
            return value;
        break;
    }
    default: break;
    }
    invalid("a valid number");
}

bool ColumnValue::boolean() const
{
    switch (sqlite3_value_type(value_)) {
    case SQLITE_INTEGER: return sqlite3_value_int64(value_) != 0;
    case SQLITE_FLOAT: return sqlite3_value_double(value_) != 0.0;
    case SQLITE_TEXT: {
        const std::string_view value = trimmed(text());
        std::int64_t number = 0;
        // A number is tried before the words, so "0" is false and "2" is true.
        if (parseWhole(value, number))
            return number != 0;
        if (core::sameTextAscii(value, "true"))
            return true;
        if (core::sameTextAscii(value, "false"))
            return false;
        break;
    }
    default: break;
    }
    invalid("a valid boolean");
}

core::DateTime ColumnValue::dateTime() const
{
    // A float is refused here along with blobs, unlike in integer(). The integer 86400 becomes
    // 86400000000 microseconds, the start of 1970-01-02.
    switch (sqlite3_value_type(value_)) {
    case SQLITE_INTEGER: {
        // Unix seconds; beyond this the microseconds would not fit.
        constexpr std::int64_t kLimit = 9'223'372'036'854;
        const std::int64_t seconds = sqlite3_value_int64(value_);
        if (seconds > -kLimit && seconds < kLimit)
            return core::DateTime{seconds * 1'000'000};
        break;
    }
    case SQLITE_TEXT:
        if (auto value = core::parseDateTime(trimmed(text())))
            return *value;
        break;
    default: break;
    }
    invalid("a valid date and time");
}

void ColumnValue::invalid(std::string_view what) const
{
    // A blob is only described, not quoted, as its bytes need not be readable text.
    const std::string held = sqlite3_value_type(value_) == SQLITE_BLOB ? std::string("binary data")
                                                                       : std::string("'").append(text()).append("'");
    // The statement's text may be null, and a std::string must not be built from a null pointer.
    throw EOleException(ErrorKind::ValueWrong,
                        "Column '" + name_ + "' holds " + held + ", which is not " + std::string(what) + ".",
                        sql_ ? sql_ : "");
}

} // namespace ado::sqlite
