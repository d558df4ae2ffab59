#pragma once
#include "Control.h"

#include "core/Variant.h"

#include <string>
#include <string_view>

class QLineEdit;

namespace ui {

// A single-line edit the user may type into.
class TEdit : public TControl {
public:
    explicit TEdit(TForm& owner);

    std::string Text() const; // UTF-8
    void SetText(std::string_view utf8);
    // 8-bit text is decoded with the code page it carries, whatever the locale.
    void SetText(const core::Variant& text);

private:
    QLineEdit* lineEdit() const;
};

} // namespace ui
