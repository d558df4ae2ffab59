/*
 * Filters Qt's messages while a DisplayStartGuard lives. Messages of the platform categories are
 * held back, others are passed on, and a fatal one is turned into a single line on stderr before
 * the process exits. The state is file-wide because a Qt message handler is a plain function, so
 * guards must not overlap. When the guard ends, the earlier handler returns and the held messages
 * are replayed through it.
 */
#include "DisplayStartGuard.h"

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

namespace ui {
namespace {

struct HeldMessage {
    QtMsgType type;
    std::string category;
    QString text;
};

std::string theProgramName;
std::vector<HeldMessage> platformMessages; // said only if start-up goes on
QtMessageHandler previousHandler = nullptr;

void pass(QtMsgType type, const char* category, const QString& message)
{
    const QMessageLogContext context(nullptr, 0, nullptr, category);
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", message.toStdString().c_str());
}

std::string firstPlatformWarning()
{
    for (const HeldMessage& held : platformMessages)
        if (held.type == QtWarningMsg || held.type == QtCriticalMsg)
            return held.text.toStdString();
    return {};
}

std::string firstLine(const std::string& text)
{
    std::string line = text.substr(0, text.find('\n'));
    // Trimming matters for displayFailureReason: "could not connect to display " with an empty
    // name must end in "display" to get its explanation.
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
        line.pop_back();
    return line;
}

// The reason to show for Qt's first complaint about its platform, e.g.
// "could not connect to display :5"; an empty display name is said as such.
std::string displayFailureReason(const std::string& platformWarning, const std::string& fatalMessage)
{
    std::string reason = firstLine(platformWarning.empty() ? fatalMessage : platformWarning);
    if (reason.ends_with("display"))
        reason += " (no display name is set)";
    return reason;
}

void handleStartMessage(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (type == QtFatalMsg) {
        const std::string line = theProgramName + ": cannot open a display: "
                                 + displayFailureReason(firstPlatformWarning(), message.toStdString()) + "\n";
        std::fputs(line.c_str(), stderr);
        std::fflush(stderr);
        // Returning from a fatal message would let Qt abort. _Exit runs no destructors or exit
        // handlers, hence the explicit flush before it.
        std::_Exit(1);
    }
    if (context.category && std::string_view(context.category).starts_with("qt.qpa")) {
        platformMessages.push_back({type, context.category, message});
        return;
    }
    pass(type, context.category, message);
}

} // namespace

DisplayStartGuard::DisplayStartGuard(std::string programName)
{
    theProgramName = std::move(programName);
    platformMessages.clear();
    previousHandler = qInstallMessageHandler(handleStartMessage);
}

DisplayStartGuard::~DisplayStartGuard()
{
    // The handler is put back first; pass then calls previousHandler directly, so that pointer may
    // be cleared only after the replay.
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage& held : platformMessages)
        pass(held.type, held.category.c_str(), held.text);
    platformMessages.clear();
    previousHandler = nullptr;
}

} // namespace ui
