#include "DBGridView.h"

#include "Application.h"
#include "CellCopy.h"
#include "CellEditorDelegate.h"
#include "DataSetModel.h"
#include "GridColumnFit.h"
#include "GridRowState.h"

#include "dataset/DataSet.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>

#include <algorithm>

namespace ui {

DBGridView::DBGridView(QWidget* parent)
    : QTableView(parent),
      delegate_(new CellEditorDelegate(this, [this](QKeyEvent* event) { return editorKeyPressed(event); })),
      cellEditing_(*this)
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
    fitRowHeight(*this);
}

DBGridView::~DBGridView() = default;

void DBGridView::setDataSetModel(DataSetModel* model)
{
    for (const QMetaObject::Connection& connection : modelConnections_)
        disconnect(connection);
    modelConnections_.clear();
    cellEditing_.close();
    model_ = model;
    setModel(model);
    if (!model)
        return;
    modelConnections_.push_back(
        connect(model, &QAbstractItemModel::modelReset, this, [this] { fitColumnsToTitles(*this); }));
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

// The editor goes before the view drops it, so that the focus stays in the grid.
void DBGridView::reset()
{
    cellEditing_.close();
    QTableView::reset();
}

void DBGridView::rowsAboutToBeRemoved(const QModelIndex& parent, int start, int end)
{
    if (const QModelIndex cell = cellEditing_.cell(); cell.isValid() && cell.row() >= start && cell.row() <= end)
        cellEditing_.close();
    QTableView::rowsAboutToBeRemoved(parent, start, end);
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

// --- copy and sizes ----------------------------------------------------------------------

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
    ensurePolished();
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    return widthToFitColumn(*this, option, column);
}

void DBGridView::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fitRowHeight(*this);
}

} // namespace ui
