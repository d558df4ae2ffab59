#include "BenchOptions.h"

#include <charconv>
#include <cstdlib>
#include <stdexcept>

namespace bench {
namespace {

std::size_t parseCount(const std::string& text, const char* what)
{
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value == 0)
        throw std::invalid_argument(std::string("bad ") + what + " '" + text + "'");
    return value;
}

std::filesystem::path defaultCacheFolder()
{
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "itemload-bench";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".cache" / "itemload-bench";
    return std::filesystem::temp_directory_path() / "itemload-bench";
}

} // namespace

std::string usage()
{
    return "usage: itemload-bench [--db FILE | --rows N[,N...]] [--repeat K] [--json] [--cache DIR]\n"
           "  --db FILE      measure this database\n"
           "  --rows N,...   make databases of these sizes in the cache folder and measure each\n"
           "                 (default 10000,100000,1000000)\n"
           "  --repeat K     repetitions of each load (default 5)\n"
           "  --json         print one JSON object instead of the table\n"
           "  --cache DIR    folder for generated databases (default ~/.cache/itemload-bench)\n";
}

BenchOptions parseOptions(const std::vector<std::string>& arguments)
{
    BenchOptions options;
    options.cacheFolder = defaultCacheFolder();
    bool rowsGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        auto value = [&]() -> const std::string& {
            if (i + 1 >= arguments.size())
                throw std::invalid_argument(argument + " needs a value");
            return arguments[++i];
        };
        if (argument == "--db") {
            options.database = value();
        } else if (argument == "--rows") {
            options.rowCounts.clear();
            const std::string& list = value();
            std::size_t start = 0;
            while (start <= list.size()) {
                const std::size_t comma = std::min(list.find(',', start), list.size());
                options.rowCounts.push_back(parseCount(list.substr(start, comma - start), "row count"));
                start = comma + 1;
            }
            rowsGiven = true;
        } else if (argument == "--repeat") {
            const std::size_t repeat = parseCount(value(), "repeat count");
            if (repeat > 1000)
                throw std::invalid_argument("--repeat takes at most 1000");
            options.repeat = static_cast<int>(repeat);
        } else if (argument == "--json") {
            options.json = true;
        } else if (argument == "--cache") {
            options.cacheFolder = value();
        } else {
            throw std::invalid_argument("unknown argument '" + argument + "'");
        }
    }
    if (options.database && rowsGiven)
        throw std::invalid_argument("--db and --rows exclude each other");
    return options;
}

} // namespace bench
