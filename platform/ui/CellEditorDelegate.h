#pragma once
#include <QStyledItemDelegate>

#include <functional>

class QKeyEvent;

namespace ui {

// Draws cells as the standard delegate does and opens a one-line editor on a
// cell, filled with the cell's text. The grid alone decides when an editor
// closes and what becomes of its text: the editor's keys are offered to the
// grid first, and neither losing the focus nor a change of the cell's data
// touches the editor.
class CellEditorDelegate : public QStyledItemDelegate {
public:
    // Returns true when the grid has handled the key; the editor then never sees it.
    using KeyHandler = std::function<bool(QKeyEvent* event)>;

    CellEditorDelegate(QObject* parent, KeyHandler keys);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    // The grid stores the editor's text itself.
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    KeyHandler keys_;
};

} // namespace ui
