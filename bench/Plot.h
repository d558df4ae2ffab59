#pragma once
#include "Report.h"

#include <filesystem>

namespace bench {

// Draws microseconds per row (the median of each figure) against rows, the rows on a
// logarithmic axis: one line for each load and shape, the colour telling the load and
// the line's style the shape. Written into a PNG or SVG file by its extension, whole or
// not at all; needs a QApplication. Throws BenchError naming `file` when it cannot be
// written.
void plotMicrosecondsPerRow(const BenchReport& report, const std::filesystem::path& file);

} // namespace bench
