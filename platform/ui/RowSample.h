#pragma once
#include <vector>

namespace ui {

// The rows a column is measured on when it is fitted to its contents: the
// visible rows `firstVisible`..`lastVisible` (none when firstVisible < 0) and
// up to `spread` rows evenly spread from the first row to the last, in
// ascending order without repeats. Bounded by the visible rows plus `spread`,
// whatever `rowCount` is.
std::vector<int> rowsToMeasure(int firstVisible, int lastVisible, int rowCount, int spread);

} // namespace ui
