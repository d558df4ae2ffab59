/*
 * Moves text between a grid cell and the dataset's field. Opening puts a line edit on the current
 * row, the first change by the user begins editing the dataset, and storing writes the text to the
 * field and closes the editor. The remembered widget and cell can go stale when the view drops the
 * editor, so the methods ask editor() again instead of trusting the members.
 */
#include "GridCellEditor.h"

#include "DBGridView.h"
#include "GridRowState.h"

#include <QLineEdit>

namespace ui {

GridCellEditor::GridCellEditor(DBGridView& view) : view_(view) {}

QLineEdit* GridCellEditor::editor() const
{
    // The view drops an editor by itself when its row goes away or the rows are shown anew.
    if (!editor_ || !cell_.isValid() || view_.indexWidget(cell_) != editor_)
        return nullptr;
    return editor_;
}

QModelIndex GridCellEditor::cell() const
{
    return editor() ? QModelIndex(cell_) : QModelIndex();
}

void GridCellEditor::open(const QModelIndex& cell, const std::optional<QString>& typed)
{
    ds::TDataSet* dataSet = view_.editableDataSet();
    if (!dataSet || !cell.isValid() || editor() || cell.row() != dataSet->RecNo())
        return;
    // Editing begins before the editor opens, so a refused Edit leaves no editor behind.
    if (typed && !view_.runStep([dataSet] { beginEditing(*dataSet); }))
        return;
    if (view_.state() == DBGridView::EditingState)
        view_.setState(DBGridView::NoState); // left behind by an editor that the view dropped
    view_.scrollTo(cell);
    if (!view_.edit(cell, QAbstractItemView::AllEditTriggers, nullptr))
        return;
    auto* line = qobject_cast<QLineEdit*>(view_.indexWidget(cell));
    if (!line)
        return;
    editor_ = line;
    cell_ = QPersistentModelIndex(cell);
    // setText emits no textEdited signal, so text passed in must be marked as changed here, or
    // store() would close without writing it.
    changed_ = typed.has_value();
    if (typed)
        line->setText(*typed);
    QObject::connect(line, &QLineEdit::textEdited, &view_, [this] { textEdited(); });
}

void GridCellEditor::textEdited()
{
    if (changed_)
        return;
    changed_ = true;
    ds::TDataSet* dataSet = view_.editableDataSet();
    if (!dataSet || !view_.runStep([dataSet] { beginEditing(*dataSet); }))
        close();
}

bool GridCellEditor::store()
{
    QLineEdit* line = editor();
    if (!line)
        return true;
    ds::TDataSet* dataSet = view_.editableDataSet();
    const int column = cell_.column();
    if (changed_ && dataSet && cell_.row() == dataSet->RecNo() && std::size_t(column) < dataSet->Fields().Count()) {
        const std::string text = line->text().toStdString();
        const bool stored = view_.runStep([dataSet, column, &text] {
            beginEditing(*dataSet);
            dataSet->Fields()[std::size_t(column)].SetAsString(text);
        });
        if (!stored) {
            // Asks again rather than reusing `line`, because the view may have dropped the editor
            // during the failed step.
            if (QLineEdit* refused = editor())
                refused->setFocus();
            return false;
        }
    }
    close();
    return true;
}

void GridCellEditor::close()
{
    // Must run before the members are cleared, since editor() needs both of them to find the
    // widget.
    if (QLineEdit* line = editor())
        view_.closeEditor(line, QAbstractItemDelegate::NoHint);
    editor_ = nullptr;
    cell_ = QPersistentModelIndex();
    changed_ = false;
}

} // namespace ui
