#include "Form1.h"

#include "ui/Application.h"

#include <exception>
#include <memory>

int main(int argc, char** argv)
{
    ui::TApplication application(argc, argv);
    std::unique_ptr<app::TForm1> form;
    try {
        form = std::make_unique<app::TForm1>();
    } catch (const std::exception& error) {
        ui::TApplication::ShowStartupError(error.what());
        return 1;
    }
    return application.Run(*form);
}
