#pragma once
#include "gendb/ItemShape.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace bench {

// What `itemload-bench [OPTION]...` asks for.
struct BenchOptions {
    bool showHelp = false;                                      // -h, --help
    bool showVersion = false;                                   // --version
    bool cleanCache = false;                                    // --clean-cache
    std::optional<std::string> database;                        // --db FILE, as given
    std::optional<std::string> connection;                      // --connection STRING
    std::vector<std::size_t> rowCounts{10000, 100000, 1000000}; // --rows N[,N...]
    std::vector<gendb::ItemShape> shapes{gendb::kItemShapes[0], gendb::kItemShapes[1]}; // --shape
    int repeat = 5;                                             // --repeat K
    std::optional<std::size_t> readers; // --readers N
    bool json = false;                                          // --json
    bool markdown = false;                                      // --markdown
    std::optional<std::filesystem::path> plot;                  // --plot FILE.png|FILE.svg
    std::filesystem::path cacheFolder;                          // --cache DIR
};

// A command line that does not follow the usage; what() names the argument in one line.
class UsageError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

inline constexpr int kMaxRepeat = 1000;

// The arguments after the program name; `--name=value` is taken as well as `--name value`.
// No error quotes the value of --connection, which may hold a password.
BenchOptions parseOptions(const std::vector<std::string>& arguments);

// $XDG_CACHE_HOME/itemload-bench, else ~/.cache/itemload-bench.
std::filesystem::path defaultCacheFolder();

// The text of --help; the program's manual page is made from it.
std::string usage();

} // namespace bench
