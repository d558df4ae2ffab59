#pragma once
#include "ui/Application.h"

class QWidget;

namespace uitest {

// The application object of the test program, made on first use (listing the
// tests needs no window system).
ui::TApplication& application();
// A fresh application object, for tests that end the message loop for good.
ui::TApplication& restartApplication();
void shutDownApplication();

void setCommandLine(int& argc, char** argv);

// Shows a window and waits until the window system has shown it.
bool showAndWait(QWidget* window);

} // namespace uitest
