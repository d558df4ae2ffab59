/*
 * Picks a bounded set of row numbers by joining the visible range with an even spread, then
 * sorting out the overlap.
 */
#include "RowSample.h"

#include <algorithm>
#include <cstdint>

namespace ui {

std::vector<int> rowsToMeasure(int firstVisible, int lastVisible, int rowCount, int spread)
{
    std::vector<int> rows;
    if (rowCount <= 0)
        return rows;

    if (firstVisible >= 0) {
        const int last = std::min(lastVisible, rowCount - 1);
        for (int row = firstVisible; row <= last; ++row)
            rows.push_back(row);
    }

    const int spreadRows = std::min(spread, rowCount);
    // A single row is handled apart because the formula below would divide by zero.
    if (spreadRows == 1)
        rows.push_back(0);
    // With 1000 rows and a spread of 5 this gives 0, 249, 499, 749 and 999; 64 bits keep the
    // product from overflowing.
    for (int i = 0; spreadRows > 1 && i < spreadRows; ++i)
        rows.push_back(int(std::int64_t(i) * (rowCount - 1) / (spreadRows - 1)));

    // std::unique removes only neighbouring repeats, so the sort has to come first.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

} // namespace ui
