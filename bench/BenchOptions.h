#pragma once
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace bench {

struct BenchOptions {
    std::optional<std::filesystem::path> database;                 // --db FILE
    std::vector<std::size_t> rowCounts{10000, 100000, 1000000};    // --rows N[,N...]
    int repeat = 5;                                                // --repeat K
    bool json = false;                                             // --json
    std::filesystem::path cacheFolder;                             // --cache DIR
};

// Throws std::invalid_argument with a message for the user on a bad command line.
BenchOptions parseOptions(const std::vector<std::string>& arguments);
std::string usage();

} // namespace bench
