/*
 * Wraps a push button as a form control. Qt's clicked signal runs Click() inside runUserAction(),
 * so an exception from OnClick is reported there and does not unwind through Qt's event code.
 */
#include "Button.h"

#include "Application.h"
#include "Form.h"

#include <QKeyEvent>
#include <QPushButton>

namespace ui {
namespace {

// Enter and Return click the focused button, as Space does; a plain
// QPushButton outside a dialog ignores them.
class PushButton : public QPushButton {
public:
    explicit PushButton(QWidget* parent) : QPushButton(parent) {}

protected:
    void keyPressEvent(QKeyEvent* event) override
    {
        const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
        // Enter on the number pad carries KeypadModifier, which must not count as a modifier;
        // Shift+Enter still goes to the base class.
        const auto modifiers = event->modifiers() & ~Qt::KeypadModifier;
        if (enter && modifiers == Qt::NoModifier) {
            event->accept();
            click();
            return;
        }
        QPushButton::keyPressEvent(event);
    }
};

} // namespace

TButton::TButton(TForm& owner) : TControl(owner, new PushButton(owner.widget()))
{
    // With the widget as context the connection ends when the widget is deleted, so the captured
    // `this` is not used after ~TControl().
    QObject::connect(static_cast<QPushButton*>(widget()), &QPushButton::clicked, widget(),
                     [this] { Application().runUserAction([this] { Click(); }); });
}

void TButton::SetCaption(std::string_view utf8)
{
    if (auto* button = static_cast<QPushButton*>(widget()))
        button->setText(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

std::string TButton::Caption() const
{
    auto* button = static_cast<QPushButton*>(widget());
    return button ? button->text().toStdString() : std::string();
}

void TButton::Click()
{
    if (OnClick)
        OnClick(this);
}

} // namespace ui
