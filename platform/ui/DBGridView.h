#pragma once
#include "GridCellEditor.h"

#include <QPointer>
#include <QTableView>

#include <functional>
#include <vector>

class QLineEdit;

namespace ds { class TDataSet; }

namespace ui {

class CellEditorDelegate;
class DataSetModel;

// The table view of a data grid, editing the dataset of its model in place.
// Typing a character opens an editor on the current cell with that character,
// F2 or a double click with the cell's text. The editor's text goes into the
// field when the user moves to another cell; Enter also posts the row, Escape
// drops the text and cancels an edit (an inserted row goes on a second Escape).
// Insert inserts a row, the down arrow on the last row appends one, Ctrl+Delete
// deletes the current row once the user has confirmed it. Moving to another row
// moves the dataset's cursor, which posts the row left, or cancels it when it is
// a new row the user has not filled in. The current row follows the dataset's
// cursor. Nothing but the dataset is changed.
// A refused value is reported and leaves the editor open with the typed text.
// An editor that closes for any other reason (the rows are shown anew, its row
// goes away) drops its text.
//
// Its parts: the cell editor (GridCellEditor), keys and mouse (DBGridViewInput.cpp),
// row operations (DBGridViewRows.cpp), row and column sizes (GridColumnFit), and here
// the model, the moves between rows and the clipboard.
class DBGridView : public QTableView {
public:
    explicit DBGridView(QWidget* parent);
    ~DBGridView() override;

    // The model whose dataset is shown and edited; nullptr lets go of it.
    void setDataSetModel(DataSetModel* model);

    // The editor of the cell being edited; nullptr while none is open.
    QLineEdit* cellEditor() const { return cellEditing_.editor(); }
    GridCellEditor& cellEditing() { return cellEditing_; }

    // Measured on the visible rows and a bounded sample of the others, so that
    // fitting a column costs the same on any number of rows.
    int sizeHintForColumn(int column) const override;

    void reset() override;

protected:
    void rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    friend class GridCellEditor; // opens and closes its editors through the view

    ds::TDataSet* editableDataSet() const;
    // Runs a step the user asked for; an error goes to the standard error report.
    bool runStep(const std::function<void()>& step);

    // Keys the cell editor offers the grid first; true when the grid took the key.
    bool editorKeyPressed(QKeyEvent* event);

    void postRow();
    void cancelRow();
    void insertRow();
    void appendRow();
    void deleteRow();
    bool confirmDeletion();

    bool onLastRow() const;
    bool moveToNeighbourCell(bool forward);
    void showCurrentRow(int row);
    void userMovedTo(int row);

    void copySelection() const;

    QPointer<DataSetModel> model_;
    CellEditorDelegate* delegate_;
    GridCellEditor cellEditing_;
    std::vector<QMetaObject::Connection> modelConnections_;
};

} // namespace ui
