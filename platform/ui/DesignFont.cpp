#include "DesignFont.h"

#include <QStringList>

namespace ui {
namespace {

// Traditional Chinese first: the window's texts are Traditional Chinese.
const QStringList& sansSubstitutes()
{
    static const QStringList substitutes = {"DejaVu Sans", "Liberation Sans", "Noto Sans CJK TC",
                                            "Noto Sans CJK SC", "WenQuanYi Zen Hei"};
    return substitutes;
}

} // namespace

QFont designFont(std::string_view family, int height)
{
    const QString name = QString::fromUtf8(family.data(), qsizetype(family.size()));
    if (!QFont::substitutes(name).contains(sansSubstitutes().front()))
        QFont::insertSubstitutions(name, sansSubstitutes());

    QFont font(name);
    font.setStyleHint(QFont::SansSerif);
    // A positive height counts the internal leading too; the pixel size is near enough.
    if (height != 0)
        font.setPixelSize(height < 0 ? -height : height);
    return font;
}

} // namespace ui
