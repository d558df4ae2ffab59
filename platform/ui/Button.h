#pragma once
#include "Control.h"

#include <functional>
#include <string>
#include <string_view>

namespace ui {

// A push button. The user's click (mouse, Space, or Enter while it has the
// focus) and a click by the program take one path, Click(), run at once.
class TButton : public TControl {
public:
    explicit TButton(TForm& owner);

    void SetCaption(std::string_view utf8);
    std::string Caption() const;

    std::function<void(core::TComponent* sender)> OnClick;

    // Runs OnClick with this button as sender and returns when it has ended;
    // its errors pass on to the caller. Without a handler it does nothing.
    void Click();
};

} // namespace ui
