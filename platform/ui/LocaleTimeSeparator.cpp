/*
 * Finds the separator by scanning a time format once: up to the hours, past them, then collecting
 * text until the first minute letter.
 */
#include "LocaleTimeSeparator.h"

#include <QLocale>

namespace ui {

std::optional<std::string> timeSeparatorOfFormat(std::string_view format)
{
    std::size_t i = 0;
    while (i < format.size() && format[i] != 'h' && format[i] != 'H') {
        // An 'h' inside quotes is literal text and must not be taken for the hours.
        if (format[i] == '\'') { // skip a quoted literal before the hours
            const std::size_t close = format.find('\'', i + 1);
            if (close == std::string_view::npos)
                return std::nullopt;
            // Stops on the closing quote, which the increment below steps over.
            i = close;
        }
        ++i;
    }
    while (i < format.size() && (format[i] == 'h' || format[i] == 'H'))
        ++i;
    if (i == format.size())
        return std::nullopt;

    std::string separator;
    // For "HH'h'mm" the quoted part adds "h", the scan stops at the first m, and the result is
    // "h".
    while (i < format.size() && format[i] != 'm') {
        if (format[i] == '\'') {
            if (i + 1 < format.size() && format[i + 1] == '\'') { // '' is a quote
                separator.push_back('\'');
                i += 2;
                continue;
            }
            const std::size_t close = format.find('\'', i + 1);
            if (close == std::string_view::npos)
                return std::nullopt;
            separator.append(format.substr(i + 1, close - i - 1));
            i = close + 1;
            continue;
        }
        separator.push_back(format[i++]);
    }
    // Hours without minutes after them, so what was collected is no separator.
    if (i == format.size())
        return std::nullopt;
    return separator;
}

std::optional<std::string> localeTimeSeparator(const QLocale& locale)
{
    return timeSeparatorOfFormat(locale.timeFormat(QLocale::ShortFormat).toStdString());
}

} // namespace ui
