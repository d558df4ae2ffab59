/*
 * Tests how the application object reports errors, tracks nested user actions and ends its message
 * loop. Simple tests share the application from uitest::application(), with a MessageBoxCatcher
 * recording the boxes they raise. The loop tests replace it before and after each run, since a
 * terminated application stays terminated. They post a click or a close through a zero timer,
 * enter Run, and check the state once it returns.
 */
#include "TestApplication.h"

#include "support/MessageBoxCatcher.h"

#include "ui/Application.h"
#include "ui/Button.h"
#include "ui/Form.h"

#include "core/Exception.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

TEST(Application, IsTheOnlyOne)
{
    ui::TApplication& application = uitest::application();
    EXPECT_EQ(&ui::Application(), &application);
    int argc = 1;
    char name[] = "second";
    char* argv[] = {name, nullptr};
    EXPECT_THROW(ui::TApplication second(argc, argv), core::Exception);
    // The rejected second instance must not have displaced the first.
    EXPECT_EQ(&ui::Application(), &application);
}

TEST(Application, TitleIsTheProgramFileName)
{
    EXPECT_EQ(uitest::application().Title(), "ui_tests");
}

TEST(Application, ErrorReportIsAModalStopBoxWithOk)
{
    ui::TApplication& application = uitest::application();
    // Has to exist before the error is handled, so that it sees the box.
    testsupport::MessageBoxCatcher catcher;
    application.HandleException(core::Exception("Table 'bas_item_master' not found"));

    ASSERT_EQ(catcher.count(), 1u);
    const testsupport::CaughtMessageBox& box = catcher.last();
    EXPECT_EQ(box.title, application.Title());
    // The report adds the closing period, which the exception's text lacks.
    EXPECT_EQ(box.text, "Table 'bas_item_master' not found.");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_EQ(box.standardButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
    EXPECT_EQ(box.buttonCount, 1);
}

TEST(Application, StartupErrorIsAStopBoxWithTheMessage)
{
    // Called for its effect: a message box needs an application to exist.
    uitest::application();
    testsupport::MessageBoxCatcher catcher;
    ui::TApplication::ShowStartupError("Cannot load the dataset engine");

    ASSERT_EQ(catcher.count(), 1u);
    // The text arrives unchanged here, without the period that HandleException adds.
    EXPECT_EQ(catcher.last().text, "Cannot load the dataset engine");
    EXPECT_EQ(catcher.last().icon, QMessageBox::Critical);
    EXPECT_EQ(catcher.last().standardButtons, QMessageBox::StandardButtons(QMessageBox::Ok));
}

TEST(Application, UserActionReportsItsErrorAndReturns)
{
    ui::TApplication& application = uitest::application();
    testsupport::MessageBoxCatcher catcher;
    int depthInside = 0;
    int nestedDepth = 0;
    // The depth goes 0, 1, 2, back to 1 when the inner action returns, and to 0 after the throw.
    // The exception ends in a box and does not leave runUserAction, so the checks below are
    // reached.
    application.runUserAction([&] {
        depthInside = application.actionDepth();
        application.runUserAction([&] { nestedDepth = application.actionDepth(); });
        throw core::Exception("boom");
    });

    EXPECT_EQ(depthInside, 1);
    EXPECT_EQ(nestedDepth, 2);
    EXPECT_EQ(application.actionDepth(), 0);
    ASSERT_EQ(catcher.count(), 1u);
    EXPECT_EQ(catcher.last().text, "boom.");
    EXPECT_FALSE(application.Terminated());
}

TEST(Application, ProcessMessagesDeliversPostedEvents)
{
    ui::TApplication& application = uitest::application();
    QObject receiver;
    bool delivered = false;
    // Queued, so the call waits for event processing. A direct call would set the flag at once and
    // prove nothing about ProcessMessages.
    QMetaObject::invokeMethod(&receiver, [&] { delivered = true; }, Qt::QueuedConnection);
    application.ProcessMessages();
    EXPECT_TRUE(delivered);
}

// Each test ends the message loop for good, so each gets an application of its own.
class Termination : public ::testing::Test {
protected:
    Termination() : application(uitest::restartApplication()) {}
    ~Termination() override
    {
        window.reset(); // before its application goes
        // Leaves a fresh application for the tests that follow.
        uitest::restartApplication();
    }

    // Runs the loop on `form`, clicking `button` as a user would once the loop runs.
    // False when the loop did not end by itself.
    bool runClicking(ui::TButton& button)
    {
        // The timer fires once the loop runs. The button's widget is its context, so the click is
        // dropped if the widget is gone by then.
        QTimer::singleShot(0, button.widget(), [&] { QTest::mouseClick(button.widget(), Qt::LeftButton); });
        bool endedByWatchdog = false;
        QTimer watchdog;
        watchdog.setSingleShot(true);
        // If the loop is still running after ten seconds, it is ended from here, so a failing test
        // reports false and does not hang.
        QObject::connect(&watchdog, &QTimer::timeout, [&] {
            endedByWatchdog = true;
            application.Terminate();
        });
        watchdog.start(10000);
        EXPECT_EQ(application.Run(form), 0);
        return !endedByWatchdog;
    }

    // Members are built in this order: the application must exist before the window, and the
    // window before form and button, which refer to it.
    ui::TApplication& application;
    std::unique_ptr<ui::TForm> window = std::make_unique<ui::TForm>();
    ui::TForm& form = *window;
    ui::TButton* button = new ui::TButton(form);
};

TEST_F(Termination, CloseWithoutActionEndsTheLoop)
{
    QTimer::singleShot(0, form.widget(), [&] { form.Close(); });
    EXPECT_EQ(application.Run(form), 0);
    EXPECT_TRUE(application.Terminated());
    // With no action running, the close hides the window, unlike the close during an action below.
    EXPECT_FALSE(form.Visible());
}

TEST_F(Termination, CloseDuringActionLetsTheActionEndWithTheWindowShown)
{
    bool visibleAfterClose = false;
    bool terminatedInside = false;
    bool ranToEnd = false;
    button->OnClick = [&](core::TComponent*) {
        // A close request from the window system, handled where the action processes messages.
        QCoreApplication::postEvent(form.widget()->windowHandle(), new QCloseEvent);
        application.ProcessMessages();
        visibleAfterClose = form.Visible();
        terminatedInside = application.Terminated();
        // Processing messages again after termination must not cut the action short.
        application.ProcessMessages();
        ranToEnd = true;
    };

    EXPECT_TRUE(runClicking(*button));
    EXPECT_TRUE(ranToEnd);
    EXPECT_TRUE(visibleAfterClose);
    EXPECT_TRUE(terminatedInside);
    // The loop has ended, yet the window was not hidden.
    EXPECT_TRUE(form.Visible());
}

TEST_F(Termination, CloseDuringAFailingActionEndsTheLoopAfterTheReport)
{
    testsupport::MessageBoxCatcher catcher;
    button->OnClick = [&](core::TComponent*) {
        // The close comes first, so the error is raised while termination is already requested and
        // must still be reported.
        form.Close();
        throw core::Exception("Could not find file 'db1.mdb'");
    };

    EXPECT_TRUE(runClicking(*button));
    ASSERT_EQ(catcher.count(), 1u);
    EXPECT_EQ(catcher.last().text, "Could not find file 'db1.mdb'"); // no period after a quote
    EXPECT_TRUE(application.Terminated());
}

} // namespace
