#pragma once
#include "DatabaseScan.h"

#include <cstddef>
#include <filesystem>
#include <string>

namespace bench {

// The file's limit for reading in parts: `readers` connections, each on a thread
// of its own, all in one read transaction begun before any of them reads, taking
// the next of the provider's own rowid ranges in turn (the same ranges and as
// many as a load with these readers reads), every value's text and length read
// and nothing kept. Failures throw BenchError naming `shownPath`.
ScanResult scanItemsInParallel(const std::filesystem::path& database, const std::string& shownPath,
                               std::size_t readers);

} // namespace bench
