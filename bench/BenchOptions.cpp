/*
 * Turns the command line into a BenchOptions value, or throws UsageError with a message for the
 * user. parseOptions() walks the arguments once, passing values to the small parsers above it,
 * which check ranges and spellings. Rules about which options exclude each other wait until the
 * walk is over, so the order of the options does not matter to them. The help text takes its
 * limits from the same constants the parsers check against.
 */
#include "BenchOptions.h"

#include "ConnectionTarget.h"

#include "common/ConnectionOption.h"
#include "ado/ReaderCount.h"
#include "gendb/ItemDatabase.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>

namespace bench {
namespace {

// A whole number from `least` to `most`.
std::size_t parseCount(std::string_view option, std::string_view text, std::size_t least, std::size_t most)
{
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // On overflow from_chars still moves past every digit, so a number too large for size_t counts
    // as whole here and gets the "at most" message below. "12x" stops at the x and is not whole;
    // neither are an empty text, "-1" and "+5", since no sign is accepted for an unsigned type.
    const bool whole = !text.empty() && end == text.data() + text.size()
                       && (error == std::errc() || error == std::errc::result_out_of_range);
    // The lower bound is tested only after a clean conversion: on overflow value keeps its initial
    // 0, which would wrongly look too small when least is 1.
    if (!whole || (error == std::errc() && value < least))
        throw UsageError(std::string(option) + " needs a whole number"
                         + (least > 0 ? " from " + std::to_string(least) : std::string()) + ", not '"
                         + std::string(text) + "'");
    if (error == std::errc::result_out_of_range || value > most)
        throw UsageError(std::string(option) + " takes at most " + std::to_string(most) + ", not '"
                         + std::string(text) + "'");
    return value;
}

// Splits the list at its commas and keeps the sizes in the order given, duplicates included.
std::vector<std::size_t> parseRowCounts(std::string_view list)
{
    std::vector<std::size_t> counts;
    std::size_t start = 0;
    // The test is <= so that an empty last piece is still parsed, and refused. "10,20" has size 5:
    // start goes 0, 3, 6 and the loop ends after two counts. "10," has size 3: start reaches 3,
    // and the empty piece after the comma fails in parseCount(). An empty list fails the same way.
    while (start <= list.size()) {
        // Without a further comma find() gives npos, which min() turns into the end of the list.
        const std::size_t comma = std::min(list.find(',', start), list.size());
        counts.push_back(parseCount("--rows", list.substr(start, comma - start), 0, gendb::kMaxGeneratedRows));
        start = comma + 1;
    }
    return counts;
}

// "all" is handled here and gives every entry of kItemShapes; another name must be one that
// shapeNamed() knows, and gives a list of one.
std::vector<gendb::ItemShape> parseShapes(std::string_view name)
{
    if (name == "all")
        return {std::begin(gendb::kItemShapes), std::end(gendb::kItemShapes)};
    if (const auto shape = gendb::shapeNamed(name))
        return {*shape};
    throw UsageError("--shape takes default, item-master or all, not '" + std::string(name) + "'");
}

std::filesystem::path plotFile(std::string_view text)
{
    const std::filesystem::path file(text);
    // The comparison is case-sensitive, so "a.PNG" is refused. So is a file named just ".png",
    // because std::filesystem takes a leading dot as part of the name and sees no extension.
    const std::string extension = file.extension().string();
    if (extension != ".png" && extension != ".svg")
        throw UsageError("--plot takes a file ending in .png or .svg, not '" + std::string(text) + "'");
    return file;
}

} // namespace

// Tries XDG_CACHE_HOME, then HOME, then the system's temporary folder. A variable that is set but
// empty counts as not set.
std::filesystem::path defaultCacheFolder()
{
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && *xdg)
        return std::filesystem::path(xdg) / "itemload-bench";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::filesystem::path(home) / ".cache" / "itemload-bench";
    return std::filesystem::temp_directory_path() / "itemload-bench";
}

// Texts and numbers are joined into one string, with the row, repeat and reader limits inserted
// from their constants. The defaults are written out by hand, so a changed default has to be
// changed here too.
std::string usage()
{
    return "Usage: itemload-bench [OPTION]...\n"
           "Measure both loads of itemload (row by row, and in one piece) on a real main\n"
           "window against the database's own scan of the item query, and print a table.\n"
           "Without --db or --connection it measures databases of each size in each shape,\n"
           "made once by the generator and kept in the cache folder. The window opens\n"
           "the database measured, whatever itemload's ITEMLOAD_CONNECTION or settings\n"
           "file name. Each database is bulk loaded once more in a fresh process of its\n"
           "own (the bench run again), whose peak resident memory, the whole process,\n"
           "is set against the cache it leaves.\n"
           "\n"
           "Options:\n"
           "  --db FILE         measure this database file instead\n"
           "  --connection STRING\n"
           "                    measure the database that this connection string names\n"
           "                    instead, as itemload's ITEMLOAD_CONNECTION would: the\n"
           "                    window opens it, and the scan of a PostgreSQL database\n"
           "                    reads the item query in libpq's single-row mode, of a\n"
           "                    MariaDB or MySQL one streamed through its C library, of\n"
           "                    an ODBC one in blocks of rows through the same driver;\n"
           "                    its Provider is PostgreSQL, MariaDB, MySQL, ODBC or\n"
           "                    Microsoft.Jet.OLEDB.4.0,\n"
           "                    its password (Password, PWD) is shown nowhere\n"
           "  --rows N[,N...]   sizes of the generated databases, at most "
           + std::to_string(gendb::kMaxGeneratedRows)
           + "\n"
             "                    (default 10000,100000,1000000); 0 is an empty table,\n"
             "                    which measures what a load costs besides its rows\n"
             "  --shape SHAPE     default, item-master or all (default all)\n"
             "  --repeat K        runs of each load, at most "
           + std::to_string(kMaxRepeat)
           + " (default 5)\n"
             "  --readers N       connections that read the database at once in each load,\n"
             "                    1 to "
           + std::to_string(ado::kMaxReaders)
           + " (default: as many as pay off, the provider's\n"
             "                    choice); each load is also measured with one reader\n"
             "  --json            print one JSON object, every sample included, instead of\n"
             "                    the table\n"
             "  --markdown        print the tables as Markdown\n"
             "  --plot FILE       also draw the microseconds per row of each load against\n"
             "                    the rows into FILE (.png or .svg), once the results are\n"
             "                    printed; whether FILE can be written is checked before\n"
             "                    anything is measured. A link at FILE is replaced by the\n"
             "                    plot, never written through; another user's is refused\n"
             "  --cache DIR       folder of the generated databases (default\n"
             "                    $XDG_CACHE_HOME/itemload-bench or ~/.cache/itemload-bench)\n"
             "  --clean-cache     remove the generated databases from the cache folder and\n"
             "                    exit\n"
             "  -h, --help        show this help and exit\n"
             "  --version         show the version and exit\n"
             "\n"
             "A database that fails ends the run. The results of those measured before it\n"
             "are printed all the same, marked INCOMPLETE with the failure and the\n"
             "databases not measured (in the JSON, \"failure\", which is null when every\n"
             "database was measured), and drawn in the plot, marked too; then the error\n"
             "follows on stderr, and the exit status is 1.\n"
             "\n"
             "Exit status:\n"
             "  0  everything was measured, and printed\n"
             "  1  an error: a database missing, damaged, not readable or not reached, a\n"
             "     load that failed or brought other rows than the scan read, no room\n"
             "     for a generated database, an output that cannot be written (the\n"
             "     plot, or stdout)\n"
             "  2  a bad command line, a --connection string that is not Key=Value\n"
             "     settings or names another provider\n";
}

// The arguments must come without the program's name, since the walk starts at index 0 and would
// take it for an unexpected argument. If an option that takes a value is repeated, the last value
// stands, though each one is checked.
BenchOptions parseOptions(const std::vector<std::string>& arguments)
{
    BenchOptions options;
    options.cacheFolder = defaultCacheFolder();
    // Recorded separately because the lists alone do not tell whether the user gave them, which
    // the exclusion check below needs to know.
    bool rowsGiven = false, shapeGiven = false;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        std::string name = argument;
        std::optional<std::string> inlineValue;
        // Only long options are split, and at the first '=' alone: "--connection=Provider=ODBC"
        // gives the name --connection and the value "Provider=ODBC". "-h=1" stays whole and ends
        // as an unknown option.
        if (argument.starts_with("--")) {
            if (const auto equals = argument.find('='); equals != std::string::npos) {
                name = argument.substr(0, equals);
                inlineValue = argument.substr(equals + 1);
            }
        }
        // Taking the next argument moves i past it, so the loop does not read it again as an
        // option; it must therefore be called once per option. The next argument is taken whatever
        // it looks like: in "--plot --json", "--json" becomes the plot file's name, which
        // plotFile() refuses.
        auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= arguments.size())
                throw UsageError(name + " needs a value");
            return arguments[++i];
        };
        // A switch refuses even an empty inline value, so "--json=" is an error just as "--json=1"
        // is.
        auto flag = [&](bool& target) {
            if (inlineValue)
                throw UsageError(name + " takes no value");
            target = true;
        };
        if (name == "--db")
            options.database = value();
        else if (name == "--connection") {
            options.connection = value();
            // A string of nothing but blanks and tabs counts as empty too.
            if (options.connection->find_first_not_of(" \t") == std::string::npos)
                throw UsageError("--connection needs a connection string, not an empty one");
        }
        else if (name == "--rows") {
            options.rowCounts = parseRowCounts(value());
            rowsGiven = true;
        } else if (name == "--shape") {
            options.shapes = parseShapes(value());
            shapeGiven = true;
        } else if (name == "--repeat")
            options.repeat = int(parseCount(name, value(), 1, kMaxRepeat));
        else if (name == "--readers")
            options.readers = parseCount(name, value(), 1, ado::kMaxReaders);
        else if (name == "--json")
            flag(options.json);
        else if (name == "--markdown")
            flag(options.markdown);
        else if (name == "--plot")
            options.plot = plotFile(value());
        else if (name == "--cache") {
            const std::string folder = value();
            // Catches "--cache=" and an empty argument, such as a shell passes for a quoted
            // variable that is not set.
            if (folder.empty())
                throw UsageError("--cache needs a folder, not ''");
            options.cacheFolder = folder;
        } else if (name == "--clean-cache")
            flag(options.cleanCache);
        else if (name == "--help" || name == "-h")
            flag(options.showHelp);
        else if (name == "--version")
            flag(options.showVersion);
        else if (argument.starts_with("-"))
            throw UsageError("unknown option '" + name + "'"); // a value given with it may be a password
        else
            throw UsageError("unexpected argument '" + argument + "'");
    }
    if (options.database && options.connection)
        throw UsageError("--connection excludes --db");
    // At most one of the two can be set by now, as the check above has refused both together. They
    // name an existing database, while --rows and --shape describe generated ones. If both of
    // those are given, the message names --rows only.
    for (const auto& [given, option] : {std::pair{options.database.has_value(), "--db"},
                                        std::pair{options.connection.has_value(), "--connection"}})
        if (given && (rowsGiven || shapeGiven))
            throw UsageError(std::string(option) + " excludes " + (rowsGiven ? "--rows" : "--shape"));
    if (options.json && options.markdown)
        throw UsageError("--json excludes --markdown");
    // Before anything is opened or generated, so that a mistyped provider costs nothing.
    if (options.connection)
        if (const auto problem = tools::connectionOptionProblem(*options.connection, kMeasuredProviders))
            throw UsageError(*problem);
    // Help, version and cache cleaning are only noted in the options and do not cut the parsing
    // short, so "--help --rows x" still throws for the bad count.
    return options;
}

} // namespace bench
