#include "CellEditorDelegate.h"

#include <QKeyEvent>
#include <QLineEdit>

namespace ui {
namespace {

// Set once an editor holds the cell's text, so that a later change of the
// cell does not overwrite what the user is typing.
constexpr char kFilled[] = "itemload_filled";

} // namespace

CellEditorDelegate::CellEditorDelegate(QObject* parent, KeyHandler keys)
    : QStyledItemDelegate(parent), keys_(std::move(keys))
{
}

QWidget* CellEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                          const QModelIndex& index) const
{
    auto* editor = new QLineEdit(parent);
    editor->setFrame(false);
    const auto alignment = index.data(Qt::TextAlignmentRole).value<Qt::Alignment>();
    editor->setAlignment((alignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter);
    return editor;
}

void CellEditorDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    if (!line || line->property(kFilled).toBool())
        return;
    line->setText(index.data(Qt::EditRole).toString());
    line->setProperty(kFilled, true);
}

void CellEditorDelegate::setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const {}

bool CellEditorDelegate::eventFilter(QObject*, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !keys_ || !keys_(static_cast<QKeyEvent*>(event)))
        return false;
    // Accepted, or it would go on to the grid once more.
    event->accept();
    return true;
}

} // namespace ui
