/*
 * Computes pixel sizes for a grid from its font, style, titles and a limited set of cells. Fitting
 * a column takes the widest size hint among the rows that rowsToMeasure picks, while row height
 * and title widths are set without looking at the cells' contents.
 */
#include "GridColumnFit.h"

#include "DataSetModel.h"
#include "RowSample.h"

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

#include <algorithm>

namespace ui {
namespace {

// Rows spread over the whole dataset that a column is fitted on, besides the visible ones.
constexpr int kSpreadRowsToMeasure = 200;

} // namespace

int widthToFitColumn(const QTableView& view, const QStyleOptionViewItem& option, int column)
{
    const QAbstractItemModel* cells = view.model();
    if (!cells || column < 0 || column >= cells->columnCount())
        return -1;
    const QHeaderView* lines = view.verticalHeader();
    // This is -1 when no row is at the top, and rowsToMeasure then adds no visible rows.
    const int firstVisible = lines->logicalIndexAt(0);
    int lastVisible = lines->logicalIndexAt(view.viewport()->height() - 1);
    // The rows end above the bottom of the viewport, so the last row is the last visible one.
    if (lastVisible < 0)
        lastVisible = cells->rowCount() - 1;
    int width = 0;
    for (int row : rowsToMeasure(firstVisible, lastVisible, cells->rowCount(), kSpreadRowsToMeasure)) {
        const QModelIndex cell = cells->index(row, column);
        width = std::max(width, view.itemDelegateForIndex(cell)->sizeHint(option, cell).width());
    }
    // The grid line takes one pixel of the section, which the size hint does not include.
    return view.showGrid() ? width + 1 : width;
}

void fitRowHeight(QTableView& view)
{
    const QFontMetrics metrics(view.font());
    const int rowHeight = metrics.height() + 4;
    QHeaderView* indicator = view.verticalHeader();
    indicator->setMinimumSectionSize(rowHeight);
    indicator->setDefaultSectionSize(rowHeight);

    int markerWidth = 0;
    for (auto marker : {DataSetModel::RowIndicator::Current, DataSetModel::RowIndicator::Editing,
                        DataSetModel::RowIndicator::Inserting})
        markerWidth = std::max(markerWidth, metrics.horizontalAdvance(DataSetModel::indicatorText(marker)));
    const int margin = view.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, indicator);
    // With a widest marker of 10 pixels and a margin of 4, the width is 10 + 2 * 4 + 2 = 20.
    indicator->setFixedWidth(markerWidth + 2 * margin + 2);
}

void fitColumnsToTitles(QTableView& view)
{
    QHeaderView* titles = view.horizontalHeader();
    // A title that needs 40 pixels still gets 64, and one that needs 90 gets 90.
    for (int column = 0; column < titles->count(); ++column)
        titles->resizeSection(column, std::max(kDefaultColumnWidth, titles->sectionSizeHint(column)));
}

} // namespace ui
