#include "DBGrid.h"

#include "Application.h"
#include "DataSetModel.h"
#include "DesignFont.h"
#include "Form.h"

#include "dataset/DataSet.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyle>
#include <QTableView>

#include <algorithm>
#include <functional>

namespace ui {
namespace {

constexpr int kDefaultColumnWidth = 64;

// Row height and indicator width follow the grid's font.
class GridView : public QTableView {
public:
    GridView(QWidget* parent, std::function<void()> fontChanged) : QTableView(parent), fontChanged_(std::move(fontChanged)) {}

protected:
    void changeEvent(QEvent* event) override
    {
        QTableView::changeEvent(event);
        if (event->type() == QEvent::FontChange && fontChanged_)
            fontChanged_();
    }

private:
    std::function<void()> fontChanged_;
};

} // namespace

TDBGrid::TDBGrid(TForm& owner)
    : TControl(owner, new GridView(owner.widget(), [this] { fitRowHeight(); })),
      model_(std::make_unique<DataSetModel>())
{
    QTableView* table = view();
    table->setModel(model_.get());
    table->setShowGrid(true);
    table->setTabKeyNavigation(true);
    table->setWordWrap(false);
    table->setTextElideMode(Qt::ElideRight);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::SingleSelection);
    table->setSelectionBehavior(QAbstractItemView::SelectItems);

    QHeaderView* titles = table->horizontalHeader();
    titles->setSectionResizeMode(QHeaderView::Interactive);
    titles->setDefaultSectionSize(kDefaultColumnWidth);
    titles->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    titles->setHighlightSections(false);

    // Nothing may depend on the number of rows: fixed heights, no measuring.
    QHeaderView* indicator = table->verticalHeader();
    indicator->setSectionResizeMode(QHeaderView::Fixed);
    indicator->setHighlightSections(false);
    indicator->setSectionsClickable(false);
    fitRowHeight();

    QObject::connect(model_.get(), &QAbstractItemModel::modelReset, table, [this] { fitColumnsToTitles(); });
    QObject::connect(model_.get(), &DataSetModel::currentRowChanged, table, [this](int row) { showCurrentRow(row); });
    QObject::connect(table->selectionModel(), &QItemSelectionModel::currentRowChanged, table,
                     [this](const QModelIndex& current, const QModelIndex&) {
                         if (current.isValid())
                             userMovedTo(current.row());
                     });
}

TDBGrid::~TDBGrid()
{
    if (QTableView* table = view())
        table->setModel(nullptr);
}

QTableView* TDBGrid::view() const
{
    return static_cast<QTableView*>(widget());
}

void TDBGrid::SetDataSource(ds::TDataSource* dataSource)
{
    model_->SetDataSource(dataSource);
}

ds::TDataSource* TDBGrid::DataSource() const
{
    return model_->DataSource();
}

void TDBGrid::SetTitleFont(std::string_view family, int height)
{
    if (QTableView* table = view())
        table->horizontalHeader()->setFont(designFont(family, height));
}

void TDBGrid::fitRowHeight()
{
    QTableView* table = view();
    if (!table)
        return;
    const QFontMetrics metrics(table->font());
    const int rowHeight = metrics.height() + 4;
    QHeaderView* indicator = table->verticalHeader();
    indicator->setMinimumSectionSize(rowHeight);
    indicator->setDefaultSectionSize(rowHeight);

    const int margin = table->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, indicator);
    indicator->setFixedWidth(metrics.horizontalAdvance(DataSetModel::indicatorText(DataSetModel::RowIndicator::Current))
                             + 2 * margin + 2);
}

// Columns start wide enough for their titles; the user may drag them narrower.
void TDBGrid::fitColumnsToTitles()
{
    QHeaderView* titles = view()->horizontalHeader();
    for (int column = 0; column < titles->count(); ++column)
        titles->resizeSection(column, std::max(kDefaultColumnWidth, titles->sectionSizeHint(column)));
}

// The dataset's cursor moved: the grid's current cell follows it, in the same column.
void TDBGrid::showCurrentRow(int row)
{
    QTableView* table = view();
    if (!table)
        return;
    QItemSelectionModel* selection = table->selectionModel();
    if (row < 0) {
        selection->clearCurrentIndex();
        return;
    }
    const int column = std::max(0, selection->currentIndex().column());
    const QModelIndex cell = model_->index(row, column);
    if (!cell.isValid())
        return;
    if (selection->currentIndex() != cell)
        selection->setCurrentIndex(cell, QItemSelectionModel::ClearAndSelect);
    table->scrollTo(cell);
}

// The user moved to another line: the dataset's cursor follows.
void TDBGrid::userMovedTo(int row)
{
    ds::TDataSet* dataSet = model_->DataSet();
    // While display updates are suspended the lines shown are not the dataset's.
    // Moves the view makes itself while it follows the dataset are not the user's.
    if (model_->followingDataSet())
        return;
    if (!dataSet || !dataSet->Active() || dataSet->ControlsDisabled() || dataSet->RecNo() == row)
        return;
    Application().runUserAction([dataSet, row] { dataSet->MoveTo(std::size_t(row)); });
}

} // namespace ui
