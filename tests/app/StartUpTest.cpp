/*
 * Tests how the program starts: the form built from its layout text, the report when that fails, a
 * start without a database and a start without a display. The first three run inside the test
 * process. The last one starts the real executable in a child process and reads its exit code and
 * error output.
 */
#include "WindowFixture.h"

#include "MessageBoxCatcher.h"

#include "app/Form1Layout.h"
#include "app/StartUp.h"
#include "ui/Button.h"

#include <QApplication>
#include <QWidget>

#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class StartUp : public WindowFixture {};

TEST_F(StartUp, AWindowThatCannotBeCreatedShowsTheStartUpReportAndExitsWithOne)
{
    testsupport::MessageBoxCatcher catcher;
    std::string layout(app::form1Layout());
    // The replaced text is 21 characters long. Should the layout no longer contain it, find()
    // gives npos and replace() throws, so the test cannot pass on an unchanged layout.
    layout.replace(layout.find("[cd1: TClientDataSet]"), 21, "[cd1: TNoSuchDataSet]");

    // The form is built inside runMainWindow(), which gets a function and not a finished form, so
    // it can turn the exception into the report and the exit code.
    const int exitCode = app::runMainWindow([&] { return std::make_unique<app::TForm1>(layout); });

    EXPECT_EQ(exitCode, 1);
    ASSERT_EQ(catcher.boxes().size(), 1u);
    EXPECT_EQ(catcher.boxes()[0].icon, QMessageBox::Critical);
    EXPECT_NE(catcher.boxes()[0].text.find("TNoSuchDataSet"), std::string::npos) << catcher.boxes()[0].text;
    for (QWidget* top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible() && top->windowTitle() == "Form1") << "no window of the program was shown";
}

TEST_F(StartUp, UnreadableLayoutFailsCreation)
{
    EXPECT_THROW(app::TForm1("[Form1: TForm1]\nCaption = \"unterminated\n"), std::exception);
    EXPECT_THROW(app::TForm1(""), std::exception);
}

TEST_F(StartUp, WithoutTheDatabaseTheWindowStartsAndTheFileCanBeAddedLater)
{
    form().Show();
    EXPECT_TRUE(form().Visible());
    EXPECT_THROW(form().Button1->Click(), std::exception);
    EXPECT_FALSE(form().ADOConnection1->Connected());

    generateDatabase(12);
    // The failed click left the connection closed, so this one tries to open it again; the window
    // needs no restart.
    form().Button1->Click();
    EXPECT_TRUE(form().ADOConnection1->Connected());
    EXPECT_EQ(cache().RecordCount(), 12u);
}

TEST_F(StartUp, WithoutADisplayTheProgramSaysSoInOneLineAndExitsWithOne)
{
    const std::filesystem::path errors = folder_ / "stderr.txt";
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child leaves through _exit() if anything fails, so it never goes on with the tests
        // or runs the parent's exit handlers.
        const int err = ::open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || ::dup2(err, 2) < 0)
            ::_exit(127);
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        ::execl(ITEMLOAD_EXECUTABLE, ITEMLOAD_EXECUTABLE, static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WEXITSTATUS() has a meaning only for a process that exited by itself, so this is checked
    // first.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 1);

    std::ifstream in(errors);
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    // Comparing the whole text also catches extra lines printed by Qt.
    EXPECT_EQ(text, "itemload: cannot open a display: could not connect to display (no display name is set)\n");
}

} // namespace
