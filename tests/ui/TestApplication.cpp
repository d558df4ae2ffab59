/*
 * Holds the test program's single application object, built on first use from the command line
 * that setCommandLine must have stored before.
 */
#include "TestApplication.h"

#include <QTest>
#include <QWidget>

#include <memory>

namespace uitest {
namespace {

int* commandLineCount = nullptr;
char** commandLineArguments = nullptr;
std::unique_ptr<ui::TApplication> testApplication;

} // namespace

void setCommandLine(int& argc, char** argv)
{
    // The address is kept, not the number, so the application gets a reference to the caller's own
    // argc.
    commandLineCount = &argc;
    commandLineArguments = argv;
}

ui::TApplication& application()
{
    if (!testApplication)
        testApplication = std::make_unique<ui::TApplication>(*commandLineCount, commandLineArguments);
    return *testApplication;
}

ui::TApplication& restartApplication()
{
    // The old object is destroyed before the next is built, as Qt allows one application at a
    // time.
    testApplication.reset();
    return application();
}

void shutDownApplication()
{
    testApplication.reset();
}

bool showAndWait(QWidget* window)
{
    window->show();
    return QTest::qWaitForWindowExposed(window);
}

} // namespace uitest
