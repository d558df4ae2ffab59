#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace bench {

struct DatabaseResult {
    std::string database;
    std::size_t rows = 0;
    std::uint64_t payloadBytes = 0;
    double scanSeconds = 0;     // medians
    double bulkSeconds = 0;
    double rowByRowSeconds = 0;
    std::size_t bulkCacheBytes = 0;
    std::size_t rowByRowCacheBytes = 0;
    std::int64_t bulkRssGrowthBytes = 0;
    std::int64_t rowByRowRssGrowthBytes = 0;
    double firstPaintSeconds = 0;  // the grid's paint right after a bulk load
    double scrollPaintSeconds = 0; // scrolling to the middle row and painting there
};

// Measures one database on a real main window: scan, bulk and row-by-row
// loads interleaved `repeat` times, so that a noisy machine hits all alike.
DatabaseResult measureDatabase(const std::filesystem::path& database, int repeat);

// Seconds to create the main window, show it and paint it once.
double measureWindowStartUp();

} // namespace bench
