/*
 * Keeps the process's single application object, which owns the QApplication, runs the main loop
 * and shows errors in a modal box. User actions pass through runUserAction(), which counts how
 * deeply they are nested; Terminate() sets a flag, and the loop is told to quit only once that
 * count is zero. Application() needs a constructed object, while ShowStartupError() also works
 * without one.
 */
#include "Application.h"

#include "DisplayStartGuard.h"
#include "LocaleTimeSeparator.h"

#include "Form.h"

#include "core/Exception.h"

#include <QApplication>
#include <QEvent>
#include <QLocale>
#include <QEventLoop>
#include <QMessageBox>

#include <filesystem>

namespace ui {
namespace {

TApplication* theApplication = nullptr;

void showStopBox(const std::string& title, const std::string& text)
{
    QMessageBox box(QMessageBox::Critical, QString::fromStdString(title), QString::fromStdString(text),
                    QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

std::string programTitle()
{
    return titleFromProgramPath(QCoreApplication::applicationFilePath().toStdString());
}

} // namespace

// Hears of changed regional settings, which Qt reports to the application object.
class TApplication::LocaleWatcher : public QObject {
public:
    explicit LocaleWatcher(TApplication& application) : application_(application) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // A filter on the application object also sees events meant for other objects, and widgets
        // get LocaleChange too, hence the test of `watched`.
        if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance())
            application_.readLocale();
        return QObject::eventFilter(watched, event);
    }

private:
    TApplication& application_;
};

TApplication::TApplication(int& argc, char** argv)
{
    if (theApplication)
        throw core::Exception("An application object exists already");
    {
        const DisplayStartGuard guard(argc > 0 ? std::filesystem::path(argv[0]).filename().string() : "itemload");
        qtApplication_ = std::make_unique<QApplication>(argc, argv);
    }
    // The loop ends through Terminate(), never because a window went away.
    QApplication::setQuitOnLastWindowClosed(false);
    readLocale();
    localeWatcher_ = std::make_unique<LocaleWatcher>(*this);
    qtApplication_->installEventFilter(localeWatcher_.get());
    // Set last, so a constructor that throws leaves no pointer to a half-built object.
    theApplication = this;
}

TApplication::~TApplication()
{
    theApplication = nullptr;
}

void TApplication::readLocale()
{
    localeTimeSeparator_ = localeTimeSeparator(QLocale::system());
}

std::string TApplication::Title() const
{
    return programTitle();
}

void TApplication::ProcessMessages()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    QCoreApplication::sendPostedEvents();
}

int TApplication::Run(TForm& mainForm)
{
    mainForm.Show();
    // Terminate() may have come already, for instance during Show(), when loop_ was still null; a
    // loop started now would miss that request.
    if (!terminated_) {
        QEventLoop loop;
        loop_ = &loop;
        loop.exec();
        // The loop is a local object, so a later Terminate() must not find its address.
        loop_ = nullptr;
    }
    return 0;
}

void TApplication::Terminate()
{
    terminated_ = true;
    if (actionDepth_ == 0)
        quitLoopIfTerminated();
}

void TApplication::quitLoopIfTerminated()
{
    if (terminated_ && loop_)
        loop_->quit();
}

void TApplication::HandleException(const std::exception& e)
{
    showStopBox(Title(), withClosingPeriod(e.what()));
}

void TApplication::ShowStartupError(std::string_view message)
{
    if (QApplication::instance()) {
        showStopBox(programTitle(), std::string(message));
        return;
    }
    // Start-up may fail before the application object exists.
    static int argc = 1;
    // QApplication keeps references to argc and argv, so they are static to outlive it.
    static char name[] = "itemload";
    static char* argv[] = {name, nullptr};
    QApplication temporary(argc, argv);
    showStopBox(programTitle(), std::string(message));
}

void TApplication::runUserAction(const std::function<void()>& action)
{
    struct DepthGuard {
        int& depth;
        explicit DepthGuard(int& d) : depth(d) { ++depth; }
        ~DepthGuard() { --depth; }
    };
    {
        // The count stays raised while the error box is open: a Terminate() from there waits too.
        // It drops at the end of this block, before the test below.
        DepthGuard guard(actionDepth_);
        try {
            action();
        } catch (const std::exception& e) {
            HandleException(e);
        } catch (...) {
            HandleException(core::Exception("Unknown error"));
        }
    }
    // An inner action that ends takes the count from 2 to 1 and leaves the quitting to the outer
    // one.
    if (actionDepth_ == 0)
        quitLoopIfTerminated();
}

TApplication& Application()
{
    if (!theApplication)
        throw core::Exception("No application object exists");
    return *theApplication;
}

} // namespace ui
