#include "DBGridView.h"

#include "Application.h"
#include "CellCopy.h"
#include "CellEditorDelegate.h"
#include "DataSetModel.h"
#include "RowSample.h"

#include "dataset/DataSet.h"

#include <QClipboard>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QStyle>

#include <algorithm>

namespace ui {
namespace {

constexpr int kDefaultColumnWidth = 64;
// Rows spread over the whole dataset that a column is fitted on, besides the visible ones.
constexpr int kSpreadRowsToMeasure = 200;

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

bool isPendingRow(const ds::TDataSet& dataSet)
{
    return dataSet.State() == ds::DataSetState::Edit || dataSet.State() == ds::DataSetState::Insert;
}

// A row that Append or Insert started and that nothing has been stored into yet.
bool isUntouchedNewRow(const ds::TDataSet& dataSet)
{
    return dataSet.State() == ds::DataSetState::Insert && !dataSet.Modified();
}

void beginEditing(ds::TDataSet& dataSet)
{
    if (dataSet.State() == ds::DataSetState::Browse)
        dataSet.Edit();
}

} // namespace

DBGridView::DBGridView(QWidget* parent)
    : QTableView(parent),
      delegate_(new CellEditorDelegate(this, [this](QKeyEvent* event) { return editorKeyPressed(event); }))
{
    setItemDelegate(delegate_);
    setShowGrid(true);
    setTabKeyNavigation(true);
    setWordWrap(false);
    setTextElideMode(Qt::ElideRight);
    // Editors open only where the grid opens them.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::ContiguousSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);

    QHeaderView* titles = horizontalHeader();
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setDefaultSectionSize(kDefaultColumnWidth);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setHighlightSections(false);
    // A click on a title would select the whole column and move the current row.
    titles->setSectionsClickable(false);

    // Nothing may depend on the number of rows: fixed heights, no measuring.
    QHeaderView* indicator = verticalHeader();
    indicator->setSectionResizeMode(QHeaderView::Fixed);
    indicator->setHighlightSections(false);
    indicator->setSectionsClickable(false);
    fitRowHeight();
}

DBGridView::~DBGridView() = default;

void DBGridView::setDataSetModel(DataSetModel* model)
{
    for (const QMetaObject::Connection& connection : modelConnections_)
        disconnect(connection);
    modelConnections_.clear();
    closeCellEditor();
    model_ = model;
    setModel(model);
    if (!model)
        return;
    modelConnections_.push_back(
        connect(model, &QAbstractItemModel::modelReset, this, [this] { fitColumnsToTitles(); }));
    modelConnections_.push_back(
        connect(model, &DataSetModel::currentRowChanged, this, [this](int row) { showCurrentRow(row); }));
    modelConnections_.push_back(connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
                                        [this](const QModelIndex& current, const QModelIndex&) {
                                            if (current.isValid())
                                                userMovedTo(current.row());
                                        }));
}

ds::TDataSet* DBGridView::editableDataSet() const
{
    ds::TDataSet* dataSet = model_ ? model_->DataSet() : nullptr;
    // While display updates are suspended the lines shown are not the dataset's.
    if (!dataSet || !dataSet->Active() || dataSet->ControlsDisabled())
        return nullptr;
    return dataSet;
}

bool DBGridView::runStep(const std::function<void()>& step)
{
    bool done = false;
    Application().runUserAction([&] {
        step();
        done = true;
    });
    return done;
}

// --- the cell editor ------------------------------------------------------------

QLineEdit* DBGridView::cellEditor() const
{
    // The view drops an editor by itself when its row goes away or the rows are shown anew.
    if (!edit_.editor || !edit_.cell.isValid() || indexWidget(edit_.cell) != edit_.editor)
        return nullptr;
    return edit_.editor;
}

// The editor goes before the view drops it, so that the focus stays in the grid.
void DBGridView::reset()
{
    closeCellEditor();
    QTableView::reset();
}

void DBGridView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    if (cellEditor() && edit_.cell.row() >= start && edit_.cell.row() <= end)
        closeCellEditor();
    QTableView::rowsAboutToBeRemoved(parent, start, end);
}

void DBGridView::startEditing(const QModelIndex& cell, const std::optional<QString>& typed)
{
    ds::TDataSet* dataSet = editableDataSet();
    if (!dataSet || !cell.isValid() || cellEditor() || cell.row() != dataSet->RecNo())
        return;
    if (typed && !runStep([dataSet] { beginEditing(*dataSet); }))
        return;
    if (state() == EditingState)
        setState(NoState); // left behind by an editor that the view dropped
    scrollTo(cell);
    if (!edit(cell, AllEditTriggers, nullptr))
        return;
    auto* editor = qobject_cast<QLineEdit*>(indexWidget(cell));
    if (!editor)
        return;
    edit_ = {editor, QPersistentModelIndex(cell), typed.has_value()};
    if (typed)
        editor->setText(*typed);
    connect(editor, &QLineEdit::textEdited, this, [this] { editorTextEdited(); });
}

void DBGridView::editorTextEdited()
{
    if (edit_.changed)
        return;
    edit_.changed = true;
    ds::TDataSet* dataSet = editableDataSet();
    if (!dataSet || !runStep([dataSet] { beginEditing(*dataSet); }))
        closeCellEditor();
}

bool DBGridView::storeEditorText()
{
    QLineEdit* editor = cellEditor();
    if (!editor)
        return true;
    ds::TDataSet* dataSet = editableDataSet();
    const int column = edit_.cell.column();
    if (edit_.changed && dataSet && edit_.cell.row() == dataSet->RecNo()
        && std::size_t(column) < dataSet->Fields().Count()) {
        const std::string text = editor->text().toStdString();
        const bool stored = runStep([dataSet, column, &text] {
            beginEditing(*dataSet);
            dataSet->Fields()[std::size_t(column)].SetAsString(text);
        });
        if (!stored) {
            if (QLineEdit* refused = cellEditor())
                refused->setFocus();
            return false;
        }
    }
    closeCellEditor();
    return true;
}

void DBGridView::closeCellEditor()
{
    if (QLineEdit* editor = cellEditor())
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    edit_ = {};
}

// Keys that end or leave the cell's editing; the editor keeps the others
// (Left, Right, Home, End move in its text).
bool DBGridView::editorKeyPressed(QKeyEvent* event)
{
    const Qt::KeyboardModifiers modifiers = modifiersOf(event);
    switch (event->key()) {
    case Qt::Key_Escape: {
        closeCellEditor();
        // An inserted row stays until the next Escape.
        ds::TDataSet* dataSet = editableDataSet();
        if (dataSet && dataSet->State() == ds::DataSetState::Edit)
            runStep([dataSet] { dataSet->Cancel(); });
        return true;
    }
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (storeEditorText())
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
        if (storeEditorText()) {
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
        if (storeEditorText())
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

// --- keys and mouse ------------------------------------------------------------------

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
        startEditing(currentIndex(), std::nullopt);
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
            startEditing(currentIndex(), event->text());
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
        startEditing(currentIndex(), event->commitString());
        event->accept();
        return;
    }
    QTableView::inputMethodEvent(event);
}

void DBGridView::mousePressEvent(QMouseEvent* event)
{
    // A click beside the editor stores its text first; a refused value keeps the user in the cell.
    if (cellEditor() && !storeEditorText())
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
        startEditing(cell, std::nullopt);
}

void DBGridView::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitRowHeight();
}

// --- rows ------------------------------------------------------------------------------

void DBGridView::postRow()
{
    if (ds::TDataSet* dataSet = editableDataSet(); dataSet && isPendingRow(*dataSet))
        runStep([dataSet] { dataSet->Post(); });
}

void DBGridView::cancelRow()
{
    if (ds::TDataSet* dataSet = editableDataSet(); dataSet && isPendingRow(*dataSet))
        runStep([dataSet] { dataSet->Cancel(); });
}

// Another Insert or down arrow on a new row the user has not filled in keeps that one row.
void DBGridView::insertRow()
{
    if (ds::TDataSet* dataSet = editableDataSet(); dataSet && !isUntouchedNewRow(*dataSet))
        runStep([dataSet] { dataSet->Insert(); });
}

void DBGridView::appendRow()
{
    if (ds::TDataSet* dataSet = editableDataSet(); dataSet && !isUntouchedNewRow(*dataSet))
        runStep([dataSet] { dataSet->Append(); });
}

void DBGridView::deleteRow()
{
    ds::TDataSet* dataSet = editableDataSet();
    if (!dataSet || dataSet->RecordCount() == 0 || !confirmDeletion())
        return;
    closeCellEditor();
    // Other actions may have run while the question was open.
    dataSet = editableDataSet();
    if (dataSet && dataSet->RecordCount() > 0)
        runStep([dataSet] { dataSet->Delete(); });
}

bool DBGridView::confirmDeletion()
{
    QMessageBox box(QMessageBox::Question, QString::fromStdString(Application().Title()),
                    QStringLiteral("Delete record?"), QMessageBox::Ok | QMessageBox::Cancel, window());
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

// --- moving --------------------------------------------------------------------------------

bool DBGridView::onLastRow() const
{
    const int rows = model()->rowCount();
    return rows == 0 || currentIndex().row() == rows - 1;
}

// Tab order runs along a row and on to the next one.
bool DBGridView::moveToNeighbourCell(bool forward)
{
    const QModelIndex current = currentIndex();
    const int columns = model()->columnCount();
    if (!current.isValid() || columns == 0)
        return false;
    int row = current.row();
    int column = current.column() + (forward ? 1 : -1);
    if (column >= columns) {
        column = 0;
        ++row;
    } else if (column < 0) {
        column = columns - 1;
        --row;
    }
    if (row < 0 || row >= model()->rowCount())
        return false;
    setCurrentIndex(model()->index(row, column));
    return true;
}

// The dataset's cursor moved: the current cell follows it, in the same column.
void DBGridView::showCurrentRow(int row)
{
    QItemSelectionModel* selection = selectionModel();
    if (row < 0) {
        selection->clearCurrentIndex();
        return;
    }
    const int column = std::max(0, selection->currentIndex().column());
    const QModelIndex cell = model()->index(row, column);
    if (!cell.isValid())
        return;
    if (selection->currentIndex() != cell)
        selection->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
    scrollTo(cell);
}

// The user moved to another line: the dataset's cursor follows, which posts the
// row left, unless that is a new row with nothing in it: it goes away instead.
void DBGridView::userMovedTo(int row)
{
    // Moves the view makes itself while it follows the dataset are not the user's.
    if (!model_ || model_->followingDataSet())
        return;
    ds::TDataSet* dataSet = editableDataSet();
    if (!dataSet || dataSet->RecNo() == row)
        return;
    const bool moved = runStep([dataSet, row]() mutable {
        if (isUntouchedNewRow(*dataSet)) {
            const std::ptrdiff_t newRow = dataSet->RecNo();
            dataSet->Cancel();
            if (row > newRow)
                --row;
        }
        if (std::size_t(row) < dataSet->RecordCount())
            dataSet->MoveTo(std::size_t(row));
    });
    if (!moved && model_)
        showCurrentRow(model_->currentRow());
}

// --- copy and layout ---------------------------------------------------------------------

void DBGridView::copySelection() const
{
    QItemSelection cells = selectionModel()->selection();
    if (cells.isEmpty() && currentIndex().isValid())
        cells.select(currentIndex(), currentIndex());
    if (!cells.isEmpty())
        QGuiApplication::clipboard()->setText(cellsAsText(*model(), cells));
}

int DBGridView::sizeHintForColumn(int column) const
{
    const QAbstractItemModel* cells = model();
    if (column < 0 || column >= cells->columnCount())
        return -1;
    ensurePolished();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const QHeaderView* lines = verticalHeader();
    const int firstVisible = lines->logicalIndexAt(0);
    int lastVisible = lines->logicalIndexAt(viewport()->height() - 1);
    if (lastVisible < 0)
        lastVisible = cells->rowCount() - 1;
    int width = 0;
    for (int row : rowsToMeasure(firstVisible, lastVisible, cells->rowCount(), kSpreadRowsToMeasure)) {
        const QModelIndex cell = cells->index(row, column);
        width = std::max(width, itemDelegateForIndex(cell)->sizeHint(option, cell).width());
    }
    return showGrid() ? width + 1 : width;
}

void DBGridView::fitRowHeight()
{
    const QFontMetrics metrics(font());
    const int rowHeight = metrics.height() + 4;
    QHeaderView* indicator = verticalHeader();
    indicator->setMinimumSectionSize(rowHeight);
    indicator->setDefaultSectionSize(rowHeight);

    int markerWidth = 0;
    for (auto marker : {DataSetModel::RowIndicator::Current, DataSetModel::RowIndicator::Editing,
                        DataSetModel::RowIndicator::Inserting})
        markerWidth = std::max(markerWidth, metrics.horizontalAdvance(DataSetModel::indicatorText(marker)));
    const int margin = style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, indicator);
    indicator->setFixedWidth(markerWidth + 2 * margin + 2);
}

// Columns start wide enough for their titles; the user may drag them narrower.
void DBGridView::fitColumnsToTitles()
{
    QHeaderView* titles = horizontalHeader();
    for (int column = 0; column < titles->count(); ++column)
        titles->resizeSection(column, std::max(kDefaultColumnWidth, titles->sectionSizeHint(column)));
}

} // namespace ui
