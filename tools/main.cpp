#include "gendb/CommandLine.h"
#include "gendb/InterruptCleanup.h"
#include "gendb/ItemDatabase.h"
#include "gendb/ServerItemTable.h"

#include "ProgramVersion.h"

#include <exception>
#include <iostream>

int main(int argc, char** argv)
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
        gendb::installInterruptCleanup();
        gendb::TableOptions options;
        options.shape = command.shape;
        if (command.connection) {
            const std::string database = gendb::generateServerItems(*command.connection, command.rows, command.seed,
                                                                    command.overwrite, options);
            std::cout << "Wrote " << command.rows << " items to " << options.tableName << " in the database '"
                      << database << "'\n";
            return 0;
        }
        gendb::generateItemDatabase(command.file, command.rows, command.seed, command.overwrite, options);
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
