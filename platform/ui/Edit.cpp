/*
 * Wraps a Qt line edit and converts its text between QString and UTF-8; when widget() gives null,
 * Text returns an empty string and SetText does nothing.
 */
#include "Edit.h"

#include "Form.h"

#include <QLineEdit>

namespace ui {

TEdit::TEdit(TForm& owner) : TControl(owner, new QLineEdit(owner.widget())) {}

QLineEdit* TEdit::lineEdit() const
{
    return static_cast<QLineEdit*>(widget());
}

std::string TEdit::Text() const
{
    return lineEdit() ? lineEdit()->text().toStdString() : std::string();
}

void TEdit::SetText(std::string_view utf8)
{
    if (lineEdit())
        lineEdit()->setText(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

void TEdit::SetText(const core::Variant& text)
{
    SetText(text.toUnicode());
}

} // namespace ui
