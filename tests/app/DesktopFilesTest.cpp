// The desktop file and the AppStream entry as the desktop's own checkers see them.
// A checker that is not installed skips its test, saying which package has it.
#include <gtest/gtest.h>

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

namespace {

// The exit code stays -1 unless the checker ended by itself, so a hang, a crash or a failed start
// cannot pass for success.
struct CheckerVerdict {
    int exitCode = -1;
    QString output;
};

CheckerVerdict runChecker(const QString& program, const QStringList& arguments)
{
    QProcess checker;
    // readAll() below reads standard output; merging the channels brings the checker's error
    // messages into the same text.
    checker.setProcessChannelMode(QProcess::MergedChannels);
    checker.start(program, arguments);
    CheckerVerdict verdict;
    if (!checker.waitForFinished(30'000)) {
        // kill() returns at once, so the second wait gives the process up to 5 s to end before the
        // QProcess is destroyed.
        checker.kill();
        checker.waitForFinished(5'000);
        verdict.output = program + " did not finish within 30 s";
        return verdict;
    }
    // QProcess gives a meaningful exit code only after a normal exit; a crash is turned into -1.
    verdict.exitCode = checker.exitStatus() == QProcess::NormalExit ? checker.exitCode() : -1;
    verdict.output = QString::fromUtf8(checker.readAll());
    return verdict;
}

QString appFile(const char* name)
{
    // The directory comes from the build as a string literal, so the files checked are those in
    // the source folder and not an installed copy.
    return QString(ITEMLOAD_APP_SOURCE_DIR) + "/" + name;
}

TEST(DesktopFiles, DesktopEntryIsValid)
{
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    if (validator.isEmpty())
        GTEST_SKIP() << "desktop-file-validate is not installed (Debian package desktop-file-utils)";

    const CheckerVerdict verdict = runChecker(validator, {appFile("org.itemload.ItemLoad.desktop")});
    EXPECT_EQ(verdict.exitCode, 0) << verdict.output.toStdString();
    // Some problems it reports without failing.
    EXPECT_FALSE(verdict.output.contains(QRegularExpression("error|warning|hint"))) << verdict.output.toStdString();
}

TEST(DesktopFiles, MetainfoIsValid)
{
    const QString appstreamcli = QStandardPaths::findExecutable("appstreamcli");
    if (appstreamcli.isEmpty())
        GTEST_SKIP() << "appstreamcli is not installed (Debian package appstream)";

    // With --no-net the tool does not look up the web addresses in the entry, so the result does
    // not depend on a network.
    const CheckerVerdict verdict
        = runChecker(appstreamcli, {"validate", "--no-net", appFile("org.itemload.ItemLoad.metainfo.xml")});
    EXPECT_EQ(verdict.exitCode, 0) << verdict.output.toStdString();
}

} // namespace
