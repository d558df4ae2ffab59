#include "BenchError.h"
#include "BenchOptions.h"
#include "CacheDatabases.h"
#include "ConnectionTarget.h"
#include "DatabaseCheck.h"
#include "FreshBulkLoad.h"
#include "LoadBench.h"
#include "MachineInfo.h"
#include "OutputFile.h"
#include "Plot.h"
#include "Report.h"

#include "ProgramVersion.h"
#include "ado/sqlite/Database.h"
#include "common/OutputCheck.h"
#include "common/ProgressLine.h"
#include "data/ConnectionSettings.h"
#include "gendb/InterruptCleanup.h"
#include "ui/Application.h"

#include <QString>
#include <QtGlobal>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

QtMessageHandler qtDefaultHandler = nullptr;

// Qt's note that no login session made a runtime folder (as in containers and CI) says
// nothing about the measurement; other messages pass on.
void dropRuntimeFolderNote(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (message.startsWith("QStandardPaths: XDG_RUNTIME_DIR not set"))
        return;
    qtDefaultHandler(type, context, message);
}

int cleanCacheFolder(const std::filesystem::path& folder)
{
    const bench::CleanedCache cleaned = bench::cleanCache(folder);
    std::cout << "Removed " << cleaned.files << " generated database" << (cleaned.files == 1 ? "" : "s") << " ("
              << (cleaned.bytes + 999'999) / 1'000'000 << " MB) from " << folder.string() << '\n';
    return 0;
}

int measure(int argc, char** argv, const bench::BenchOptions& options,
            std::chrono::steady_clock::time_point processStart)
{
    // Every file the run ends with is checked first: a measurement is never thrown away.
    if (options.plot)
        bench::checkOutputFile(*options.plot, "the plot");
    if (options.database)
        bench::checkDatabaseFile(*options.database);
    std::optional<bench::ConnectionTarget> connection;
    if (options.connection)
        connection = bench::connectionTarget(*options.connection);
    // The loads run on a real main window; no screen is needed.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    // The window must open what is measured, whatever the user's settings file or variable
    // name: the connection given, or else its own stored string, whose db1.mdb is the link
    // in its current folder. The variable beats the settings file, which is not read then.
    const std::string windowConnection = options.connection.value_or(std::string(data::kItemConnectionString));
    setenv("ITEMLOAD_CONNECTION", windowConnection.c_str(), 1);

    qtDefaultHandler = qInstallMessageHandler(dropRuntimeFolderNote);
    ui::TApplication application(argc, argv);
    const double applicationSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - processStart).count();
    tools::ProgressLine progress;

    bench::BenchReport report;
    report.machine = bench::machineInfo();
    report.repeat = options.repeat;
    report.startUpSeconds = applicationSeconds + bench::measureWindowStartUp();

    // Each database with what the progress line calls it.
    std::vector<std::pair<bench::MeasuredDatabase, std::string>> databases;
    if (connection)
        databases.push_back({{{}, std::nullopt, connection}, connection->name});
    else if (options.database)
        databases.push_back({{*options.database, std::nullopt, std::nullopt}, *options.database});
    else
        for (std::size_t rows : options.rowCounts)
            for (gendb::ItemShape shape : options.shapes) {
                const auto file = bench::cachedDatabase(options.cacheFolder, shape, rows,
                                                        [&](const std::string& what) { progress.show(what); });
                databases.push_back({{file.string(), shape, std::nullopt},
                                     std::string(gendb::shapeName(shape)) + ", " + std::to_string(rows) + " rows"});
            }

    // A failure ends the run; what was measured before it is still printed, marked incomplete.
    for (std::size_t i = 0; i < databases.size() && !report.failure; ++i) {
        const std::string& name = databases[i].second;
        try {
            report.results.push_back(
                bench::measureDatabase(databases[i].first, options.repeat, options.readers,
                                       [&](const std::string& step) { progress.show(name + ": " + step); }));
        } catch (const std::exception& error) {
            if (report.results.empty())
                throw;
            report.failure = bench::RunFailure{error.what(), {}};
            for (std::size_t left = i; left < databases.size(); ++left)
                report.failure->notMeasured.push_back(databases[left].second);
        }
    }
    progress.clear();
    std::ostringstream results;
    if (options.json)
        bench::printJson(results, report);
    else if (options.markdown)
        bench::printMarkdown(results, report);
    else
        bench::printTable(results, report);
    // The results are out before any file is written, so that a file that fails loses none of them.
    tools::printNow(results.str());
    std::vector<std::string> errors;
    if (options.plot) {
        try {
            bench::plotMicrosecondsPerRow(report, *options.plot);
        } catch (const bench::BenchError& error) {
            errors.push_back(error.what());
        }
    }
    if (report.failure)
        errors.push_back(report.failure->error);
    for (const std::string& error : errors)
        std::cerr << "itemload-bench: " << error << '\n';
    return errors.empty() ? 0 : 1;
}

int run(int argc, char** argv)
{
    const auto processStart = std::chrono::steady_clock::now();
    // The bench's own fresh process, whose memory is measured whole: nothing else runs in it.
    if (argc == 2 && std::string(argv[1]) == bench::kFreshBulkLoadOption)
        return bench::runFreshBulkLoad();
    bench::BenchOptions options;
    try {
        options = bench::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const bench::UsageError& error) {
        std::cerr << "itemload-bench: " << error.what() << "\nTry 'itemload-bench --help'.\n";
        return 2;
    }
    if (options.showHelp) {
        std::cout << bench::usage();
        return 0;
    }
    if (options.showVersion) {
        std::cout << buildinfo::versionText("itemload-bench");
        return 0;
    }
    try {
        if (options.cleanCache)
            return cleanCacheFolder(options.cacheFolder);
        gendb::installInterruptCleanup();
        return measure(argc, argv, options, processStart);
    } catch (const std::exception& error) {
        std::cerr << "itemload-bench: " << error.what() << '\n';
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // The scans and the generator open SQLite before any load does: all of them run
    // on the library as the tool sets it up.
    ado::sqlite::Database::configureLibrary();
    const int exitCode = run(argc, argv);
    return tools::exitCodeAfterFlushing("itemload-bench", exitCode);
}
