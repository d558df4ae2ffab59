/*
 * Only createMainForm runs inside the try, so an exception from Run passes on to the caller; the
 * form outlives the message loop.
 */
#include "StartUp.h"

#include "ui/Application.h"
#include "ui/Form.h"

#include <exception>

namespace app {

int runMainWindow(const FormFactory& createMainForm)
{
    std::unique_ptr<ui::TForm> form;
    try {
        form = createMainForm();
    } catch (const std::exception& error) {
        ui::TApplication::ShowStartupError(error.what());
        return 1;
    }
    return ui::Application().Run(*form);
}

} // namespace app
