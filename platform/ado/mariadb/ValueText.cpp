#include "ValueText.h"

#include "ado/OleException.h"

#include "core/NumberText.h"

namespace ado::mariadb {

std::int64_t ValueText::integer() const
{
    std::int64_t value = 0;
    if (!core::parseNumber(text_, value))
        invalid("a valid integer");
    return value;
}

double ValueText::floating() const
{
    double value = 0;
    if (!core::parseNumber(text_, value))
        invalid("a valid number");
    return value;
}

bool ValueText::boolean() const
{
    if (text_.size() == 1 && (text_[0] == '\0' || text_[0] == '\1'))
        return text_[0] == '\1';
    invalid("a valid boolean");
}

std::int64_t ValueText::bits() const
{
    if (text_.size() > 8 || (text_.size() == 8 && (static_cast<unsigned char>(text_[0]) & 0x80)))
        invalid("a valid integer");
    std::uint64_t value = 0;
    for (const char byte : text_)
        value = (value << 8) | static_cast<unsigned char>(byte);
    return std::int64_t(value);
}

core::DateTime ValueText::dateTime(ServerType type) const
{
    std::optional<core::DateTime> value;
    if (type == ServerType::Time) {
        // A time of day alone stands on the first day of the clock's count.
        char stamped[40] = "1970-01-01 ";
        constexpr std::size_t kDateLength = 11;
        if (text_.size() < sizeof stamped - kDateLength) {
            text_.copy(stamped + kDateLength, text_.size());
            value = core::parseDateTime(std::string_view(stamped, kDateLength + text_.size()));
        }
    } else {
        value = core::parseDateTime(text_);
    }
    if (!value)
        invalid("a valid date and time");
    return *value;
}

void ValueText::invalid(std::string_view what) const
{
    throw EOleException(ErrorKind::ValueWrong, "Column '" + column_ + "' holds '" + std::string(text_) + "', which is not " + std::string(what)
                            + ".",
                        sql_);
}

} // namespace ado::mariadb
