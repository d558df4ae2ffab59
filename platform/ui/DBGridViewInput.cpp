// The grid's keys and mouse: what each key does in the grid and in its cell editor.
#include "DBGridView.h"

#include "GridRowState.h"

#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

namespace ui {
namespace {

Qt::KeyboardModifiers modifiersOf(const QKeyEvent* event)
{
    return event->modifiers() & ~Qt::KeypadModifier;
}

bool isTyping(const QKeyEvent* event)
{
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return false;
    const QString text = event->text();
    return !text.isEmpty() && text.at(0).isPrint();
}

} // namespace

// Keys that end or leave the cell's editing; the editor keeps the others
// (Left, Right, Home, End move in its text).
bool DBGridView::editorKeyPressed(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = modifiersOf(event);
    switch (event->key()) {
    case Qt::Key_Escape: {
        cellEditing_.close();
        // An inserted row stays until the next Escape.
        ds::TDataSet* dataSet = editableDataSet();
        if (dataSet && dataSet->State() == ds::DataSetState::Edit)
            runStep([dataSet] { dataSet->Cancel(); });
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (cellEditing_.store())
            postRow();
        return true;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        if (modifiers & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        if (cellEditing_.store()) {
            event->accept();
            keyPressEvent(event);
            const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
            if (tab && !event->isAccepted()) // past the grid's first or last cell
                QWidget::focusNextPrevChild(event->key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier));
        }
        return true;
    case Qt::Key_Insert:
        if (modifiers != Qt::NoModifier)
            return false; // Shift+Insert pastes
        if (cellEditing_.store())
            insertRow();
        return true;
    case Qt::Key_Delete:
        if (modifiers != Qt::ControlModifier)
            return false;
        deleteRow();
        return true;
    default:
        return false;
    }
}

void DBGridView::keyPressEvent(QKeyEvent* event)
{
    if (event->matches(QKeySequence::Copy)) {
        copySelection();
        return;
    }
    const Qt::KeyboardModifiers modifiers = modifiersOf(event);
    const bool plain = modifiers == Qt::NoModifier;
    ds::TDataSet* dataSet = editableDataSet();
    switch (event->key()) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        if (modifiers & (Qt::ControlModifier | Qt::AltModifier))
            break;
        // Past the first or the last cell the focus moves on to the neighbouring control.
        if (moveToNeighbourCell(event->key() == Qt::Key_Tab && !(modifiers & Qt::ShiftModifier)))
            event->accept();
        else
            event->ignore();
        return;
    case Qt::Key_F2:
        if (!plain)
            break;
        cellEditing_.open(currentIndex(), std::nullopt);
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (!plain || !dataSet || !isPendingRow(*dataSet))
            break;
        postRow();
        return;
    case Qt::Key_Escape:
        if (!plain || !dataSet || !isPendingRow(*dataSet))
            break;
        cancelRow();
        return;
    case Qt::Key_Insert:
        if (!plain)
            break;
        insertRow();
        return;
    case Qt::Key_Delete:
        if (modifiers != Qt::ControlModifier)
            break;
        deleteRow();
        return;
    case Qt::Key_Down:
        if (!plain || !onLastRow())
            break;
        appendRow();
        return;
    default:
        if (isTyping(event)) {
            cellEditing_.open(currentIndex(), event->text());
            return;
        }
        break;
    }
    QTableView::keyPressEvent(event);
}

// Text from an input method (Chinese, for one) starts editing as a typed key does.
void DBGridView::inputMethodEvent(QInputMethodEvent* event)
{
    if (!cellEditor() && !event->commitString().isEmpty() && event->preeditString().isEmpty()) {
        cellEditing_.open(currentIndex(), event->commitString());
        event->accept();
        return;
    }
    QTableView::inputMethodEvent(event);
}

void DBGridView::mousePressEvent(QMouseEvent* event)
{
    // A click beside the editor stores its text first; a refused value keeps the user in the cell.
    if (cellEditor() && !cellEditing_.store())
        return;
    QTableView::mousePressEvent(event);
}

void DBGridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex cell = indexAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !cell.isValid() || cellEditor()) {
        QTableView::mouseDoubleClickEvent(event);
        return;
    }
    // The press before a double click has made the cell current; a double click alone goes there first.
    if (cell != currentIndex())
        setCurrentIndex(cell);
    if (cell == currentIndex())
        cellEditing_.open(cell, std::nullopt);
}

} // namespace ui
