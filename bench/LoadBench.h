#pragma once
#include "ConnectionTarget.h"
#include "Samples.h"

#include "gendb/ItemShape.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace bench {

// A database to measure: a file, by the path as the user gave it (or as the bench made
// it) and the shape it was generated in, where known; or a connection string. The
// window takes its connection from ITEMLOAD_CONNECTION, which the caller sets to that
// string, or for a file to the window's stored one, which opens db1.mdb in the current
// folder, where the file is linked.
struct MeasuredDatabase {
    std::string shownPath;
    std::optional<gendb::ItemShape> shape;
    std::optional<ConnectionTarget> connection; // set: measured through it, shownPath unused
};

struct DatabaseResult {
    std::string database; // the file's absolute path, or the connection string without its password
    std::optional<gendb::ItemShape> shape;
    std::string scanMode; // as ItemScan::mode() names it
    std::optional<std::string> serverName; // for a server
    std::optional<std::string> serverVersion;
    std::optional<std::string> driver; // for an ODBC driver
    std::size_t rows = 0;
    std::uint64_t payloadBytes = 0;
    std::size_t readers = 1; // connections the loads read with (the provider's choice unless given)
    Samples scan;
    // The same read by the loads' readers at once over their ranges; empty where
    // the database is read by one connection, or the loads read with one.
    Samples parallelScan;
    Samples bulk;
    Samples rowByRow;
    Samples bulkOneReader; // the same loads read by one connection
    Samples rowByRowOneReader;
    Samples firstPaint; // the grid's paint right after a bulk load
    Samples scrollPaint; // a jump to the last row and the paint there
    std::size_t bulkCacheBytes = 0;
    std::size_t rowByRowCacheBytes = 0;
    // One load into an empty cache: resident memory after the load, and at its peak
    // during it, over what was resident before it. The peaks are absent where the kernel
    // gives no way to reset the peak.
    std::int64_t bulkRssGrowthBytes = 0;
    std::int64_t rowByRowRssGrowthBytes = 0;
    std::optional<std::int64_t> bulkPeakRssBytes;
    std::optional<std::int64_t> rowByRowPeakRssBytes;
    // One bulk load into an empty cache in a fresh process, with the loads' readers: its
    // resident memory before it loaded anything, its peak (the whole process, libraries
    // included) and the cache it ends with.
    std::int64_t freshBulkBaselineRssBytes = 0;
    std::int64_t freshBulkPeakRssBytes = 0;
    std::size_t freshBulkCacheBytes = 0;
};

// Called before each step: what is being done, e.g. "bulk load, run 2 of 5".
using ProgressReport = std::function<void(const std::string& step)>;

// Measures one database on a real main window: scan, bulk and row-by-row loads
// interleaved `repeat` times, so that a noisy machine hits all alike, the loads
// once with `readers` connections (the provider's choice when not given) and once
// with one; then one bulk load in a fresh process of its own. Each load must bring the rows the scan read, and the bulk load the
// scan's payload too. Every failure throws BenchError naming the database as
// shown (never with a password).
DatabaseResult measureDatabase(const MeasuredDatabase& database, int repeat, std::optional<std::size_t> readers,
                               const ProgressReport& progress);

// Seconds to create the main window, show it and paint it once.
double measureWindowStartUp();

} // namespace bench
