/*
 * Turns parsed layout values into the types a setting needs. Each reader checks the value's kind
 * first and converts nothing between kinds, so a quoted "5" is not a number. Failures go through
 * throwLayoutError with the value's own line and the object's name and class.
 */
#include "LayoutSettings.h"

#include <limits>

namespace ui {

int SettingReader::integer(const std::string& property, const LayoutValue& value) const
{
    if (value.kind != LayoutValue::Integer)
        fail(property, value, "needs a number");
    // Compared while still 64 bits wide, so 2147483648 is refused instead of changing its value in
    // the conversion to int.
    if (value.integer < std::numeric_limits<int>::min() || value.integer > std::numeric_limits<int>::max())
        fail(property, value, "is out of range");
    return int(value.integer);
}

const std::string& SettingReader::text(const std::string& property, const LayoutValue& value) const
{
    if (value.kind != LayoutValue::String)
        fail(property, value, "needs a text in quotes");
    // Returns a reference into `value`, so the caller must keep that value alive while using it.
    return value.text;
}

const std::string& SettingReader::identifier(const std::string& property, const LayoutValue& value) const
{
    if (value.kind != LayoutValue::Identifier)
        fail(property, value, "needs a name");
    return value.text;
}

bool SettingReader::boolean(const std::string& property, const LayoutValue& value) const
{
    // Only the bare lower-case words count; True and a quoted "true" both fail.
    if (value.kind == LayoutValue::Identifier && (value.text == "true" || value.text == "false"))
        return value.text == "true";
    fail(property, value, "needs true or false");
}

void SettingReader::unknown(const std::string& property, const LayoutValue& value) const
{
    throwLayoutError(value.line, described() + " has no property '" + property + "'");
}

void SettingReader::fail(const std::string& property, const LayoutValue& value, const std::string& problem) const
{
    throwLayoutError(value.line, described() + " property '" + property + "' " + problem);
}

std::string SettingReader::described() const
{
    return "'" + object_.name + "' (" + object_.className + ")";
}

} // namespace ui
