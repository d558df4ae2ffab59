#include "CommandLine.h"

#include "ItemDatabase.h"
#include "ServerLogin.h"

#include "common/ConnectionOption.h"

#include <charconv>
#include <limits>
#include <string>

namespace gendb {
namespace {

// A whole decimal number no greater than `most`.
std::uint64_t parseNumber(std::string_view option, std::string_view text,
                          std::uint64_t most = std::numeric_limits<std::uint64_t>::max())
{
    // from_chars skips no blanks and, for an unsigned type, takes no sign, so " 5", "+5" and "-5"
    // all fail here.
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The end must be reached as well, since from_chars stops at the first character that is no
    // digit: "12x" gives 12 with `end` at the x. A number too big for 64 bits still counts as
    // whole, because its digits are all consumed; it gets the message about the limit instead.
    const bool whole = !text.empty() && end == text.data() + text.size()
                       && (error == std::errc() || error == std::errc::result_out_of_range);
    if (!whole)
        throw UsageError(std::string(option) + " needs a whole number, not '" + std::string(text) + "'");
    // On overflow from_chars leaves `value` at 0, which would pass the comparison with `most`, so
    // the error has to be tested too.
    if (error == std::errc::result_out_of_range || value > most)
        throw UsageError(std::string(option) + " takes at most " + std::to_string(most) + ", not '"
                         + std::string(text) + "'");
    return value;
}

} // namespace

GenDbCommand parseCommandLine(const std::vector<std::string_view>& arguments)
{
    GenDbCommand command;
    // command.file already holds a default name, so it cannot tell whether a FILE was given; this
    // flag does.
    bool haveFile = false;
    bool optionsEnded = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string_view argument = arguments[i];
        // A lone "-" is too short to be an option and is taken as a FILE named "-". An empty
        // argument also falls through, to be refused below as an empty FILE.
        if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
            // From here on a name that starts with a dash is a FILE: "-- --rows" writes to a file
            // called "--rows".
            if (argument == "--") {
                optionsEnded = true;
                continue;
            }
            // "--rows=N" as well as "--rows N".
            std::string_view name = argument;
            std::string_view value;
            bool haveValue = false;
            // The split is at the first '=', so that a value may hold more of them:
            // "--connection=Provider=ODBC" gives the value "Provider=ODBC". "--rows=" has a value,
            // an empty one, and does not go on to take the next argument.
            if (const auto equals = argument.find('='); equals != std::string_view::npos) {
                name = argument.substr(0, equals);
                value = argument.substr(equals + 1);
                haveValue = true;
            }
            // Moves `i` past a value that stands as its own argument, so it may be called only
            // once per option. The next argument is taken whatever it looks like: "--shape
            // --force" reads "--force" as the shape and refuses it.
            auto takeValue = [&]() {
                if (haveValue)
                    return value;
                if (i + 1 >= arguments.size())
                    throw UsageError(std::string(name) + " needs a value");
                return arguments[++i];
            };
            // Without this "--force=no" would be read as --force.
            auto refuseValue = [&]() {
                if (haveValue)
                    throw UsageError(std::string(name) + " takes no value");
            };
            if (name == "--rows")
                command.rows = std::size_t(parseNumber(name, takeValue(), kMaxGeneratedRows));
            else if (name == "--shape") {
                const std::string_view text = takeValue();
                const auto shape = shapeNamed(text);
                if (!shape)
                    throw UsageError("--shape takes default or item-master, not '" + std::string(text) + "'");
                command.shape = *shape;
            } else if (name == "--connection") {
                // The messages about this value leave its text out, unlike those for --shape and
                // the numbers.
                const std::string_view text = takeValue();
                if (text.find_first_not_of(" \t") == std::string_view::npos)
                    throw UsageError("--connection needs a connection string, not an empty one");
                command.connection = std::string(text);
            } else if (name == "--seed")
                command.seed = parseNumber(name, takeValue());
            else if (name == "--force") {
                refuseValue();
                command.overwrite = Overwrite::Yes;
            } else if (name == "--help" || name == "-h") {
                // Parsing goes on after --help and --version, so a mistake later in the line still
                // throws.
                refuseValue();
                command.showHelp = true;
            } else if (name == "--version") {
                refuseValue();
                command.showVersion = true;
            } else // without a value given with it, which may be a password
                throw UsageError("unknown option '" + std::string(name) + "'");
            continue;
        }
        if (haveFile)
            throw UsageError("only one FILE may be given");
        if (argument.empty())
            throw UsageError("FILE must not be empty");
        command.file = std::filesystem::path(argument);
        haveFile = true;
    }
    // Compared with haveFile and not with the file's name, so that even the default name, when
    // typed out, conflicts with --connection.
    if (command.connection && haveFile)
        throw UsageError("--connection excludes FILE");
    // Before anything is opened, so that a mistyped provider costs nothing.
    if (command.connection)
        if (const auto problem = tools::connectionOptionProblem(*command.connection, kWrittenProviders))
            throw UsageError(*problem);
    return command;
}

std::string usageText()
{
    return "Usage: itemload-gendb [OPTION]... [FILE]\n"
           "  or:  itemload-gendb --connection STRING [OPTION]...\n"
           "Write an item database (table bas_item_master) of generated items to FILE,\n"
           "by default db1.mdb in the current folder, or into the PostgreSQL, ODBC or\n"
           "MariaDB database that the connection string STRING names.\n"
           "\n"
           "Options:\n"
           "  --rows N       number of items, at most "
           + std::to_string(kMaxGeneratedRows)
           + " (default 1000); 0 makes\n"
             "                 an empty table\n"
             "  --shape SHAPE  'default' (short values, about half of the names in\n"
             "                 Traditional Chinese) or 'item-master' (declared as a real item\n"
             "                 master: a varchar(20) key and varchar(50) columns; mostly\n"
             "                 Traditional Chinese, longer values) (default 'default')\n"
             "  --seed S       seed of the generated values; the same seed gives the same\n"
             "                 items (default 1)\n"
             "  --force        replace FILE, or the table, if it already exists\n"
             "  --connection STRING\n"
             "                    write into the database that this connection string\n"
             "                    (Provider=PostgreSQL, ODBC, MariaDB or MySQL) names\n"
             "                    instead of a file: the table is created with the shape's\n"
             "                    column types and filled in one transaction, with COPY or,\n"
             "                    through ODBC, with INSERTs of arrays of rows; on MariaDB\n"
             "                    and MySQL into a new table that replaces the old one once\n"
             "                    it is whole; its password (Password, PWD) is shown nowhere\n"
             "  -h, --help     show this help and exit\n"
             "  --version      show the version and exit\n"
             "\n"
             "While it writes, one line on stderr shows the rows written, the percentage\n"
             "and the time, when stderr is a terminal. SIGINT (Ctrl-C) and SIGTERM remove\n"
             "the partial file and end the tool by that signal.\n"
             "\n"
             "Exit status:\n"
             "  0  the database was written\n"
             "  1  an error; FILE, or the database, is left as it was; or stdout could\n"
             "     not be written\n"
             "  2  a bad command line, a --connection string that is not Key=Value\n"
             "     settings or names another provider than PostgreSQL, ODBC, MariaDB or\n"
             "     MySQL\n";
}

} // namespace gendb
