#pragma once
#include <optional>
#include <string>
#include <string_view>

class QLocale;

namespace ui {

// The text between the hours and the minutes of a time format in Qt's notation
// ("HH:mm:ss" -> ":", "HH.mm" -> ".", "HHmm" -> ""); none when the format has
// no hours followed by minutes.
std::optional<std::string> timeSeparatorOfFormat(std::string_view format);

// The separator of the locale's short time format.
std::optional<std::string> localeTimeSeparator(const QLocale& locale);

} // namespace ui
