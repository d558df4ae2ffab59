/*
 * Runs the command line tool: parses the arguments, answers help or version at once, and otherwise
 * generates items into a server table or a database file. Both routes share the options, the seed
 * and a callback that shows progress. The outcome becomes an exit code, which passes through a
 * final flush of the output before the process ends.
 */
#include "common/OutputCheck.h"
#include "common/ProgressLine.h"
#include "gendb/CommandLine.h"
#include "gendb/InterruptCleanup.h"
#include "gendb/ItemDatabase.h"
#include "gendb/ServerItemTable.h"

#include "ProgramVersion.h"

#include <exception>
#include <iostream>

namespace {

// Returns 0 on success, help or version, 2 for a usage error and 1 for any other std::exception.
int run(int argc, char** argv)
{
    try {
        const gendb::GenDbCommand command = gendb::parseCommandLine({argv + 1, argv + argc});
        if (command.showHelp) {
            std::cout << gendb::usageText();
            return 0;
        }
        if (command.showVersion) {
            std::cout << buildinfo::versionText("itemload-gendb");
            return 0;
        }
        // Comes before any generating, because a temporary file is removed on an interrupt only
        // once this has been called.
        gendb::installInterruptCleanup();
        gendb::TableOptions options;
        options.shape = command.shape;
        tools::ProgressLine progress;
        const std::string target = command.connection ? options.tableName : command.file.string();
        // Captures by reference, so it must not be called after this block ends; both generators
        // run inside it.
        const gendb::RowsWritten showProgress = [&](std::size_t rows) {
            const std::string text = target + ": " + tools::rowsWrittenText(rows, command.rows);
            if (rows == command.rows)
                progress.show(text);
            else
                progress.update(text);
        };
        if (command.connection) {
            const std::string database = gendb::generateServerItems(*command.connection, command.rows, command.seed,
                                                                    command.overwrite, options, showProgress);
            // The progress line is cleared before the result is printed, so the two do not mix on
            // a terminal.
            progress.clear();
            std::cout << "Wrote " << command.rows << " items to " << options.tableName << " in the database '"
                      << database << "'\n";
            return 0;
        }
        gendb::generateItemDatabase(command.file, command.rows, command.seed, command.overwrite, options,
                                    showProgress);
        progress.clear();
        std::cout << "Wrote " << command.rows << " items to " << command.file.string() << '\n';
        return 0;
    } catch (const gendb::UsageError& error) {
        std::cerr << "itemload-gendb: " << error.what() << "\nTry 'itemload-gendb --help'.\n";
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "itemload-gendb: " << error.what() << '\n';
        return 1;
    }
}

} // namespace

int main(int argc, char** argv)
{
    // A separate step, so that `progress` and the other locals of run() are already destroyed when
    // the output is flushed.
    const int exitCode = run(argc, argv);
    return tools::exitCodeAfterFlushing("itemload-gendb", exitCode);
}
