/*
 * Forwards geometry and accessibility texts to a Qt widget that may be gone before the control:
 * setters then do nothing and getters return 0.
 */
#include "Control.h"

#include "Form.h"

namespace ui {

TControl::TControl(TForm& owner, QWidget* widget) : core::TComponent(&owner), widget_(widget)
{
    widget_->show(); // shown with the window
}

TControl::~TControl()
{
    // Null if Qt deleted the widget first; otherwise deletion detaches it from its parent, which
    // then won't delete it again.
    delete widget_.data();
}

void TControl::SetBounds(int left, int top, int width, int height)
{
    if (widget_)
        widget_->setGeometry(left, top, width, height);
}

int TControl::Left() const { return widget_ ? widget_->x() : 0; }
int TControl::Top() const { return widget_ ? widget_->y() : 0; }
int TControl::Width() const { return widget_ ? widget_->width() : 0; }
int TControl::Height() const { return widget_ ? widget_->height() : 0; }

void TControl::SetAccessibleName(std::string_view utf8)
{
    // A string_view need not end in a zero byte, so its size goes along.
    if (widget_)
        widget_->setAccessibleName(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

void TControl::SetAccessibleDescription(std::string_view utf8)
{
    if (widget_)
        widget_->setAccessibleDescription(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

} // namespace ui
