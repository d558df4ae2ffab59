/*
 * Derives both the icon's resource path and the desktop file name from kDesktopId, so the icon
 * resource must carry that id.
 */
#include "DesktopIdentity.h"

#include <QGuiApplication>
#include <QIcon>
#include <QString>

namespace app {

void setDesktopIdentity()
{
    const QString id = QString::fromUtf8(kDesktopId.data(), static_cast<qsizetype>(kDesktopId.size()));
    QGuiApplication::setWindowIcon(QIcon(":/icons/" + id + ".svg"));
    QGuiApplication::setDesktopFileName(id);
}

} // namespace app
