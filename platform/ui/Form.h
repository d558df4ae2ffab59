#pragma once
#include "core/Component.h"

#include <memory>
#include <string>
#include <string_view>

class QWidget;

namespace ui {

class FormWindow;

// A top-level window with a sizeable frame, system menu, minimise and maximise
// buttons. Controls are placed on its client area at fixed positions and keep
// them when the window is resized.
// Closing it asks the application to end. While a user action runs, the close
// is refused (the window stays shown) and the loop ends once the action is over.
// Needs the application object (ui::Application()) to exist.
class TForm : public core::TComponent {
public:
    explicit TForm(core::TComponent* owner = nullptr);
    ~TForm() override;

    void SetCaption(std::string_view utf8);
    std::string Caption() const;

    // Position of the outer frame on the screen and outer size; the client
    // area is made smaller by the frame once the frame is known.
    void SetBounds(int left, int top, int width, int height);

    // Font of the window and, unless they set their own, of its controls.
    // A negative height is a character height in pixels.
    void SetFont(std::string_view family, int height);

    void Show();
    void Close();
    bool Visible() const;

    // The client area, parent of the window's controls.
    QWidget* widget() const;

    // Chains the focus order of the window's controls by their TabOrder.
    void ApplyTabOrder();

private:
    std::unique_ptr<FormWindow> window_;
};

} // namespace ui
