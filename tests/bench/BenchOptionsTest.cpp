/*
 * Gives argument lists to parseOptions and checks either the options it returns or the UsageError
 * it throws, without starting the program. The two largest tests are tables walked by a loop:
 * accepted command lines are compared field by field with the defaults written out, rejected ones
 * by the exact text of the message. The cache folder test changes the environment of the process
 * and puts it back, since the default folder is worked out from it.
 */
#include "BenchOptions.h"

#include <gtest/gtest.h>

using namespace bench;
using gendb::ItemShape;

namespace {

// The order counts, as vectors are compared element by element: no --shape and "--shape all" must
// both put Default first.
const std::vector<ItemShape> kBothShapes = {ItemShape::Default, ItemShape::ItemMaster};

// One command line and the options it must give. Defaults are written out too, so a change to a
// default fails here.
struct AcceptedCase {
    std::vector<std::string> arguments;
    std::optional<std::string> database;
    std::vector<std::size_t> rows;
    std::vector<ItemShape> shapes;
    int repeat;
    bool json;
    bool markdown;
    std::optional<std::filesystem::path> plot;
};

TEST(BenchOptionsTest, AcceptedCommandLines)
{
    // The row counts when --rows is not given. They stay in the options even with --db, which
    // cannot be combined with --rows.
    const std::vector<std::size_t> sizes = {10000, 100000, 1000000};
    const std::nullopt_t none = std::nullopt;
    // Values are accepted both as the next argument and after "=". "--db=" gives an empty path
    // rather than no path, so the parser does not refuse it, and 0 is a valid row count.
    const AcceptedCase cases[] = {
        {{}, none, sizes, kBothShapes, 5, false, false, none},
        {{"--db", "db1.mdb"}, "db1.mdb", sizes, kBothShapes, 5, false, false, none},
        {{"--db="}, "", sizes, kBothShapes, 5, false, false, none},
        {{"--rows", "10000000"}, none, {10000000}, kBothShapes, 5, false, false, none},
        {{"--rows=5,7", "--shape", "item-master"}, none, {5, 7}, {ItemShape::ItemMaster}, 5, false, false, none},
        {{"--rows", "0,10"}, none, {0, 10}, kBothShapes, 5, false, false, none},
        {{"--shape=default"}, none, sizes, {ItemShape::Default}, 5, false, false, none},
        {{"--shape", "all", "--repeat", "1000"}, none, sizes, kBothShapes, 1000, false, false, none},
        {{"--json", "--repeat=3"}, none, sizes, kBothShapes, 3, true, false, none},
        {{"--markdown", "--plot", "out/bench.png"}, none, sizes, kBothShapes, 5, false, true, "out/bench.png"},
        {{"--plot=b.svg", "--db", "x"}, "x", sizes, kBothShapes, 5, false, false, "b.svg"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const BenchOptions options = parseOptions(c.arguments);
        EXPECT_EQ(options.database, c.database);
        EXPECT_EQ(options.rowCounts, c.rows);
        EXPECT_EQ(options.shapes, c.shapes);
        EXPECT_EQ(options.repeat, c.repeat);
        EXPECT_EQ(options.json, c.json);
        EXPECT_EQ(options.markdown, c.markdown);
        EXPECT_EQ(options.plot, c.plot);
        // None of these command lines may end the program early or clear the cache, so one check
        // covers all three flags.
        EXPECT_FALSE(options.showHelp || options.showVersion || options.cleanCache);
    }
}

TEST(BenchOptionsTest, ReadersAreTheProvidersChoiceUnlessGiven)
{
    // An absent option stays apart from any number, which leaves the choice open. 1 and 64 are the
    // ends of the range; 0 and 65 are among the rejected cases below.
    EXPECT_EQ(parseOptions({}).readers, std::nullopt);
    EXPECT_EQ(parseOptions({"--readers", "1"}).readers, 1u);
    EXPECT_EQ(parseOptions({"--readers=64", "--db", "x"}).readers, 64u);
}

TEST(BenchOptionsTest, ConnectionStringIsTakenWholeAndExcludesTheGeneratedDatabases)
{
    // The quoted password holds both "=" and ";", the characters that part settings, so the text
    // survives only if it is taken whole.
    const std::string text = "Provider=PostgreSQL;Data Source=/run/pg;Initial Catalog=items;Password=\"a=b;c\"";
    // In the second form the option's name ends at the first "="; the later ones belong to the
    // value.
    for (const auto& arguments : {std::vector<std::string>{"--connection", text, "--repeat", "2"},
                                  std::vector<std::string>{"--connection=" + text, "--repeat", "2"}}) {
        const BenchOptions options = parseOptions(arguments);
        EXPECT_EQ(options.connection, text);
        EXPECT_EQ(options.database, std::nullopt);
        EXPECT_EQ(options.repeat, 2);
    }
    EXPECT_EQ(parseOptions({}).connection, std::nullopt);
}

TEST(BenchOptionsTest, FlagsThatEndTheProgramEarly)
{
    EXPECT_TRUE(parseOptions({"-h"}).showHelp);
    // Help is recognised after other options too, not just as the first argument.
    EXPECT_TRUE(parseOptions({"--rows", "5", "--help"}).showHelp);
    EXPECT_TRUE(parseOptions({"--version"}).showVersion);
    const BenchOptions clean = parseOptions({"--clean-cache", "--cache", "/tmp/c"});
    EXPECT_TRUE(clean.cleanCache);
    EXPECT_EQ(clean.cacheFolder, "/tmp/c");
}

TEST(BenchOptionsTest, CacheFolderFollowsTheEnvironment)
{
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // Copied at once, because setenv and unsetenv may invalidate the text getenv points to.
    const std::optional<std::string> saved = xdg ? std::optional<std::string>(xdg) : std::nullopt;

    ::setenv("XDG_CACHE_HOME", "/somewhere/cache", 1);
    EXPECT_EQ(parseOptions({}).cacheFolder, "/somewhere/cache/itemload-bench");
    ::unsetenv("XDG_CACHE_HOME");
    // Without a usable HOME there is no expected folder to compare with, so that case is left
    // unchecked.
    if (const char* home = std::getenv("HOME"); home && *home) {
        EXPECT_EQ(defaultCacheFolder(), std::filesystem::path(home) / ".cache" / "itemload-bench");
    }

    // If the variable was not set before, the unsetenv above has already restored that state.
    if (saved)
        ::setenv("XDG_CACHE_HOME", saved->c_str(), 1);
}

TEST(BenchOptionsTest, RejectionNamesTheArgumentInOneLine)
{
    // The limits are tried one step past: 100000001 rows, 1001 repeats, 65 readers. Digits too
    // many for a 64-bit integer must still be called too large, not malformed. The password
    // "secret" stands in none of the expected messages; for that reason an unknown option is
    // quoted only up to its "=", and a provider that follows the password is not named.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--rows", "10,,20"}, "--rows needs a whole number, not ''"},
        {{"--rows", "1e6"}, "--rows needs a whole number, not '1e6'"},
        {{"--rows", "-1"}, "--rows needs a whole number, not '-1'"},
        {{"--rows", "100000001"}, "--rows takes at most 100000000, not '100000001'"},
        {{"--rows", "99999999999999999999999"}, "--rows takes at most 100000000, not '99999999999999999999999'"},
        {{"--repeat", "1001"}, "--repeat takes at most 1000, not '1001'"},
        {{"--repeat", "99999999999999999999"}, "--repeat takes at most 1000, not '99999999999999999999'"},
        {{"--repeat", "-1"}, "--repeat needs a whole number from 1, not '-1'"},
        {{"--repeat", "0"}, "--repeat needs a whole number from 1, not '0'"},
        {{"--repeat"}, "--repeat needs a value"},
        {{"--readers", "0"}, "--readers needs a whole number from 1, not '0'"},
        {{"--readers", "65"}, "--readers takes at most 64, not '65'"},
        {{"--readers", "four"}, "--readers needs a whole number from 1, not 'four'"},
        {{"--shape", "wide"}, "--shape takes default, item-master or all, not 'wide'"},
        {{"--plot", "bench.jpg"}, "--plot takes a file ending in .png or .svg, not 'bench.jpg'"},
        {{"--cache", ""}, "--cache needs a folder, not ''"},
        {{"--json=yes"}, "--json takes no value"},
        {{"--db", "a", "--rows", "5"}, "--db excludes --rows"},
        {{"--shape", "default", "--db", "a"}, "--db excludes --shape"},
        {{"--json", "--markdown"}, "--json excludes --markdown"},
        {{"--connection", ""}, "--connection needs a connection string, not an empty one"},
        {{"--connection", " "}, "--connection needs a connection string, not an empty one"},
        {{"--connection"}, "--connection needs a value"},
        {{"--connection", "Password=secret", "--db", "a"}, "--connection excludes --db"},
        {{"--connection", "Password=secret", "--rows", "5"}, "--connection excludes --rows"},
        {{"--shape", "default", "--connection", "Password=secret"}, "--connection excludes --shape"},
        {{"--connection", "Password=secret;Provider=MSDASQL"},
         "--connection names a provider after the password; it takes Provider=PostgreSQL, Provider=ODBC, "
         "Provider=MariaDB, Provider=MySQL or "
         "Provider=Microsoft.Jet.OLEDB.4.0"},
        {{"--connection", "Provider=MSDASQL;Password=secret"},
         "--connection names the provider 'MSDASQL'; it takes Provider=PostgreSQL, Provider=ODBC, Provider=MariaDB, Provider=MySQL or Provider=Microsoft.Jet.OLEDB.4.0"},
        {{"--connection", "Password=secret"},
         "--connection names no Provider; it takes Provider=PostgreSQL, Provider=ODBC, Provider=MariaDB, Provider=MySQL or Provider=Microsoft.Jet.OLEDB.4.0"},
        {{"--connection", "Provider=PostgreSQL;Password=secret;x"},
         "--connection is not one of Key=Value settings separated by ';' (Invalid connection string attribute)"},
        {{"--conection=Provider=PostgreSQL;Password=secret"}, "unknown option '--conection'"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"-x"}, "unknown option '-x'"},
        {{"db1.mdb"}, "unexpected argument 'db1.mdb'"},
    };
    for (const auto& [arguments, message] : cases) {
        try {
            parseOptions(arguments);
            // Reached only when nothing was thrown. ADD_FAILURE lets the loop go on to the
            // remaining cases, where FAIL would end the test.
            ADD_FAILURE() << "accepted " << testing::PrintToString(arguments);
        } catch (const UsageError& error) {
            EXPECT_EQ(error.what(), message);
        }
    }
}

} // namespace
