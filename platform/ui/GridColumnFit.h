#pragma once

class QStyleOptionViewItem;
class QTableView;

namespace ui {

// The sizes of a grid's rows and columns, none of which depends on the number of rows.

// The width that shows column `column` whole, measured with `option` on the visible rows
// and a bounded sample of the others, so that it costs the same on any number of rows;
// -1 for no such column.
int widthToFitColumn(const QTableView& view, const QStyleOptionViewItem& option, int column);

// One fixed height for every row, from the view's font, and a row indicator just wide
// enough for its markers.
void fitRowHeight(QTableView& view);

// Each column wide enough for its title, and no narrower than the default width; the
// user may drag it narrower.
void fitColumnsToTitles(QTableView& view);

inline constexpr int kDefaultColumnWidth = 64;

} // namespace ui
