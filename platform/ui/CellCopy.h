#pragma once
#include <QString>

class QAbstractItemModel;
class QItemSelection;

namespace ui {

// The cells of `selection` as text for the clipboard: the rectangle around
// the selection, row by row, cells separated by tabs and rows by newlines.
// Cells inside the rectangle but outside the selection, and nulls, are empty;
// tabs and line breaks inside a value become blanks.
QString cellsAsText(const QAbstractItemModel& model, const QItemSelection& selection);

} // namespace ui
