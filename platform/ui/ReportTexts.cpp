#include "ReportTexts.h"

#include <QString>

namespace ui {

std::string titleFromProgramPath(std::string_view path)
{
    std::string_view name = path;
    if (const auto slash = name.find_last_of('/'); slash != std::string_view::npos)
        name.remove_prefix(slash + 1);
    if (const auto period = name.find('.'); period != std::string_view::npos)
        name = name.substr(0, period);

    const QString text = QString::fromUtf8(name.data(), qsizetype(name.size()));
    if (text.isEmpty())
        return {};
    // The first character stays as it is (it may be a surrogate pair); the rest go to lower case.
    const qsizetype firstLength = text.at(0).isHighSurrogate() && text.size() > 1 ? 2 : 1;
    return (text.left(firstLength) + text.mid(firstLength).toLower()).toStdString();
}

std::string withClosingPeriod(std::string_view message)
{
    std::string result(message);
    // In UTF-8 the last byte of a character from U+0080 on is >= 0x80, and an
    // ASCII character is its own byte, so the last byte decides alone.
    if (!result.empty() && static_cast<unsigned char>(result.back()) > '.')
        result += '.';
    return result;
}

} // namespace ui
