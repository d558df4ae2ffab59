#pragma once
#include "core/Component.h"

#include <QPointer>
#include <QWidget>

#include <string_view>

namespace ui {

class TForm;

// A control on a form's client area. The form is its owner; its widget is a
// child of the form's client area. The widget goes with the control, unless Qt
// has deleted it already with the form's window.
class TControl : public core::TComponent {
public:
    ~TControl() override;

    // Relative to the form's client area.
    void SetBounds(int left, int top, int width, int height);
    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;

    int TabOrder() const { return tabOrder_; }
    void SetTabOrder(int tabOrder) { tabOrder_ = tabOrder; }

    // What a screen reader calls the control and says of it, for a control
    // whose text is its value rather than its name (UTF-8).
    void SetAccessibleName(std::string_view utf8);
    void SetAccessibleDescription(std::string_view utf8);

    QWidget* widget() const { return widget_; }

protected:
    // Takes over `widget`, which must be a child of owner.widget().
    TControl(TForm& owner, QWidget* widget);

private:
    QPointer<QWidget> widget_;
    int tabOrder_ = 0;
};

} // namespace ui
