#pragma once
#include "Report.h"

#include <filesystem>

namespace bench {

// Draws seconds per row against rows, both axes logarithmic, one line for each load
// (scan, bulk, row by row) and shape, into a PNG or SVG file by its extension; needs a
// QApplication. Throws BenchError naming `file` when it cannot be written.
void plotSecondsPerRow(const BenchReport& report, const std::filesystem::path& file);

} // namespace bench
