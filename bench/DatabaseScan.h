#pragma once
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

namespace bench {

struct ScanResult {
    std::size_t rows = 0;
    std::uint64_t payloadBytes = 0; // the values' lengths as the database returns them
};

// The database's own limit: the item query prepared and stepped through the SQLite C
// API, every column's text and length read, nothing kept. Any failure, at the open, the
// prepare or any step, throws BenchError naming `shownPath`, the path the user gave.
ScanResult scanItems(const std::filesystem::path& database, const std::string& shownPath);

} // namespace bench
