#include "BenchOptions.h"
#include "LoadBench.h"
#include "Report.h"

#include "gendb/ItemDatabase.h"
#include "ui/Application.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace {

// A generated database of `rows` items in the cache folder, made once and kept.
std::filesystem::path cachedDatabase(const std::filesystem::path& folder, std::size_t rows)
{
    const std::filesystem::path file = std::filesystem::absolute(folder / ("items-" + std::to_string(rows) + ".mdb"));
    if (!std::filesystem::exists(file)) {
        std::filesystem::create_directories(folder);
        std::cerr << "making " << file.string() << " ...\n";
        gendb::generateItemDatabase(file, rows, 1);
    }
    return file;
}

} // namespace

int main(int argc, char** argv)
{
    const auto processStart = std::chrono::steady_clock::now();
    for (int i = 1; i < argc; ++i)
        if (std::string(argv[i]) == "--help") {
            std::cout << bench::usage();
            return 0;
        }
    bench::BenchOptions options;
    try {
        options = bench::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const std::invalid_argument& error) {
        std::cerr << "itemload-bench: " << error.what() << '\n';
        std::cerr << bench::usage();
        return 2;
    }
    // The loads run on a real main window; no screen is needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    try {
        ui::TApplication application(argc, argv);
        const double applicationSeconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - processStart).count();

        bench::BenchReport report;
        report.repeat = options.repeat;
        report.startUpSeconds = applicationSeconds + bench::measureWindowStartUp();

        std::vector<std::filesystem::path> databases;
        if (options.database)
            databases.push_back(*options.database);
        else
            for (std::size_t rows : options.rowCounts)
                databases.push_back(cachedDatabase(options.cacheFolder, rows));

        for (const auto& database : databases) {
            std::cerr << "measuring " << database.string() << " ...\n";
            report.results.push_back(bench::measureDatabase(database, options.repeat));
        }
        if (options.json)
            bench::printJson(std::cout, report);
        else
            bench::printTable(std::cout, report);
    } catch (const std::exception& error) {
        std::cerr << "itemload-bench: " << error.what() << '\n';
        return 1;
    }
    return 0;
}
