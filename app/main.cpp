/*
 * Creates the application object before the identity and the window, and destroys it after them.
 */
#include "DesktopIdentity.h"
#include "Form1.h"
#include "StartUp.h"

#include "ui/Application.h"

int main(int argc, char** argv)
{
    ui::TApplication application(argc, argv);
    app::setDesktopIdentity();
    return app::runMainWindow([] { return std::make_unique<app::TForm1>(); });
}
