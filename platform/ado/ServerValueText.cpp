/*
 * Converts a server's text values to numbers and times; a number that does not parse ends in
 * invalid(), while a time of day comes back empty.
 */
#include "ServerValueText.h"

#include "OleException.h"

#include "core/NumberText.h"

namespace ado {

std::int64_t ServerValueText::integer() const
{
    std::int64_t value = 0;
    if (!core::parseNumber(text_, value))
        invalid("a valid integer");
    return value;
}

double ServerValueText::floating() const
{
    double value = 0;
    if (!core::parseNumber(text_, value))
        invalid("a valid number");
    return value;
}

std::optional<core::DateTime> ServerValueText::timeOfDay() const
{
    char stamped[40] = "1970-01-01 ";
    constexpr std::size_t kDateLength = 11;
    // Leaves room for 28 characters after the 11 of the date, so longer text is refused before the
    // copy. "13:45:00" becomes "1970-01-01 13:45:00", 19 characters.
    if (text_.size() >= sizeof stamped - kDateLength)
        return std::nullopt;
    text_.copy(stamped + kDateLength, text_.size());
    return core::parseDateTime(std::string_view(stamped, kDateLength + text_.size()));
}

void ServerValueText::invalid(std::string_view what) const
{
    throw EOleException(
        ErrorKind::ValueWrong,
        "Column '" + column_ + "' holds '" + std::string(text_) + "', which is not " + std::string(what) + ".", sql_);
}

} // namespace ado
