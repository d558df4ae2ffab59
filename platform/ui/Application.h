#pragma once
#include "ReportTexts.h"

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class QApplication;
class QEventLoop;

namespace ui {

class TForm;

// The process's one application object: the window system connection, the
// message loop and the error report. Everything runs on the thread that made it.
class TApplication {
public:
    // Throws core::Exception when an application object exists already.
    TApplication(int& argc, char** argv);
    ~TApplication();
    TApplication(const TApplication&) = delete;
    TApplication& operator=(const TApplication&) = delete;

    // See titleFromProgramPath(); the program sets no title of its own.
    std::string Title() const;

    // Handles every pending window message once, then returns.
    void ProcessMessages();

    // Shows the form and runs the message loop until Terminate(); returns 0.
    int Run(TForm& mainForm);
    // Asks the loop to end: at once outside a user action, otherwise when the
    // outermost action has returned.
    void Terminate();
    bool Terminated() const { return terminated_; }

    // The standard error report: a modal stop box with one OK button, titled
    // Title(), showing withClosingPeriod(e.what()).
    void HandleException(const std::exception& e);
    // The start-up error report, shown before any window of the program.
    static void ShowStartupError(std::string_view message);

    // The time separator of the user's locale (see localeTimeSeparator()), read
    // at start-up and again whenever the regional settings change.
    const std::optional<std::string>& LocaleTimeSeparator() const { return localeTimeSeparator_; }

    // Runs an action the user started (a click). No error leaves it: each goes
    // to HandleException, and the message loop goes on.
    void runUserAction(const std::function<void()>& action);
    int actionDepth() const { return actionDepth_; }

private:
    void quitLoopIfTerminated();
    void readLocale();

    class LocaleWatcher;
    std::unique_ptr<QApplication> qtApplication_;
    std::unique_ptr<LocaleWatcher> localeWatcher_;
    std::optional<std::string> localeTimeSeparator_;
    QEventLoop* loop_ = nullptr;
    bool terminated_ = false;
    int actionDepth_ = 0;
};

// The application object; throws core::Exception when there is none.
TApplication& Application();

} // namespace ui
