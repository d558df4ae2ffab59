#include "gendb/CommandLine.h"
#include "gendb/ItemDatabase.h"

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
        gendb::generateItemDatabase(command.file, command.rows, command.seed, command.overwrite);
        std::cout << "Wrote " << command.rows << " items to " << command.file.string() << '\n';
        return 0;
    } catch (const gendb::UsageError& error) {
        std::cerr << "itemload-gendb: " << error.what() << "\n\n" << gendb::usageText();
        return 2;
    } catch (const std::exception& error) {
        std::cerr << "itemload-gendb: " << error.what() << '\n';
        return 1;
    }
}
