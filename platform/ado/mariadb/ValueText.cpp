/*
 * Converts a cell's bytes to a boolean, an integer or a date, and hands what does not fit to
 * invalid().
 */
#include "ValueText.h"

namespace ado::mariadb {

bool ValueText::boolean() const
{
    if (text_.size() == 1 && (text_[0] == '\0' || text_[0] == '\1'))
        return text_[0] == '\1';
    invalid("a valid boolean");
}

std::int64_t ValueText::bits() const
{
    // Eight bytes with the top bit set would come out negative.
    if (text_.size() > 8 || (text_.size() == 8 && (static_cast<unsigned char>(text_[0]) & 0x80)))
        invalid("a valid integer");
    std::uint64_t value = 0;
    // Bytes 1 and 2 give 1 * 256 + 2 = 258.
    for (const char byte : text_)
        value = (value << 8) | static_cast<unsigned char>(byte);
    return std::int64_t(value);
}

core::DateTime ValueText::dateTime(ServerType type) const
{
    const std::optional<core::DateTime> value = type == ServerType::Time ? timeOfDay() : core::parseDateTime(text_);
    if (!value)
        invalid("a valid date and time");
    return *value;
}

} // namespace ado::mariadb
