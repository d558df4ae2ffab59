#pragma once
#include <QPersistentModelIndex>
#include <QPointer>
#include <QString>

#include <optional>

class QLineEdit;

namespace ui {

class DBGridView;

// The one-line editor a grid opens on a cell of the dataset's current row, and what
// becomes of its text. Opened with the cell's text (F2, a double click), or with what
// the user typed, which begins editing the row at once. The text goes into the field
// only where the user changed it, so that a cell merely opened keeps its value (a null
// stays null), and only while the editor's row is still the dataset's current one.
// An editor that the view dropped by itself (its row went away, the rows were shown
// anew) counts as closed, and its text as dropped.
class GridCellEditor {
public:
    explicit GridCellEditor(DBGridView& view);
    GridCellEditor(const GridCellEditor&) = delete;
    GridCellEditor& operator=(const GridCellEditor&) = delete;

    // The open editor; nullptr while none is.
    QLineEdit* editor() const;
    // The cell it edits; invalid while none is open.
    QModelIndex cell() const;

    // Opens an editor on `cell`, unless one is open, the cell is not on the dataset's
    // current row, or the dataset cannot be edited now (or, with `typed`, refuses Edit).
    void open(const QModelIndex& cell, const std::optional<QString>& typed);
    // Stores a changed text into the field and closes the editor; true also when no
    // editor is open. False when the field refused the value, which has been reported:
    // the editor then stays open with the text and gets the focus back.
    bool store();
    // Closes the editor and drops its text.
    void close();

private:
    void textEdited();

    DBGridView& view_;
    QPointer<QLineEdit> editor_;
    QPersistentModelIndex cell_;
    bool changed_ = false; // the user has typed into the editor
};

} // namespace ui
