/*
 * Calls setDesktopIdentity() and checks the application-wide Qt state it leaves: an icon that can
 * be drawn, a desktop file name matching a file in the source folder, and an untouched display
 * name.
 */
#include "app/DesktopIdentity.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QIcon>
#include <QPixmap>

#include <filesystem>

namespace {

TEST(DesktopIdentity, GivesWindowsTheDrawnIconAndTheInstalledDesktopFile)
{
    const QString displayName = QGuiApplication::applicationDisplayName();
    app::setDesktopIdentity();

    const QPixmap icon = QGuiApplication::windowIcon().pixmap(32, 32);
    EXPECT_FALSE(icon.isNull()) << "the icon resource or the SVG image plugin is missing";
    // Qt keeps this name without its extension.
    const std::string desktopFile = QGuiApplication::desktopFileName().toStdString() + ".desktop";
    EXPECT_TRUE(std::filesystem::exists(std::filesystem::path(ITEMLOAD_APP_SOURCE_DIR) / desktopFile)) << desktopFile;
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), displayName) << "the identity must not change titles";
}

} // namespace
