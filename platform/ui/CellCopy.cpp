/*
 * Turns a selection into text in two passes: the first finds the rectangle around its ranges, the
 * second walks that rectangle and writes separators by position alone, so columns stay aligned.
 */
#include "CellCopy.h"

#include <QAbstractItemModel>
#include <QItemSelection>

#include <algorithm>
#include <climits>

namespace ui {
namespace {

QString clipboardCell(QString text)
{
    for (QChar& c : text)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return text;
}

} // namespace

QString cellsAsText(const QAbstractItemModel& model, const QItemSelection& selection)
{
    // With these start values an empty selection leaves top above bottom, and the result is empty.
    int top = INT_MAX, bottom = -1, left = INT_MAX, right = -1;
    for (const QItemSelectionRange& range : selection) {
        if (!range.isValid())
            continue;
        top = std::min(top, range.top());
        bottom = std::max(bottom, range.bottom());
        left = std::min(left, range.left());
        right = std::max(right, range.right());
    }
    QString text;
    for (int row = top; row <= bottom; ++row) {
        if (row > top)
            text += u'\n';
        for (int column = left; column <= right; ++column) {
            if (column > left)
                text += u'\t';
            const QModelIndex cell = model.index(row, column);
            // With only a at (0,0) and b at (1,1) selected, the text is "a\t\n\tb".
            if (selection.contains(cell))
                text += clipboardCell(model.data(cell).toString());
        }
    }
    return text;
}

} // namespace ui
