#include "ConnectionOverride.h"

#include "core/Exception.h"

#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

#include <cstdlib>

namespace app {

std::string itemConnectionString(std::string_view stored)
{
    if (const char* fromEnvironment = std::getenv("ITEMLOAD_CONNECTION"); fromEnvironment && *fromEnvironment)
        return fromEnvironment;

    const QString file =
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/itemload/itemload.conf";
    if (!QFileInfo::exists(file))
        return std::string(stored);
    const QSettings settings(file, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError || !QFileInfo(file).isReadable())
        throw core::Exception("The settings file '" + file.toStdString() + "' cannot be read.");
    // Qt's INI form reads an unquoted value with commas as a list.
    const QString value = settings.value("Connection/ConnectionString").toStringList().join(',');
    return value.isEmpty() ? std::string(stored) : value.toStdString();
}

} // namespace app
