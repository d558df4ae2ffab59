#pragma once
#include <functional>
#include <memory>

namespace ui { class TForm; }

namespace app {

using FormFactory = std::function<std::unique_ptr<ui::TForm>()>;

// Creates the main window and runs the message loop until it closes (exit code 0).
// If creating the window fails, no window is shown: the start-up error report
// gives the error's message and the exit code is 1.
int runMainWindow(const FormFactory& createMainForm);

} // namespace app
