/*
 * Checks how parseCommandLine turns a list of arguments into a GenDbCommand, or refuses it with a
 * UsageError. The parser is called directly, so no program is started and no database is written.
 * Accepted lines are compared field by field, defaults included, while refused ones are checked
 * either for the exact message or just for the exception type. Most tests walk a table, so a new
 * case is usually one more row.
 */
#include "gendb/CommandLine.h"

#include <gtest/gtest.h>

using namespace gendb;

namespace {

// The shape comes last and has a default, so a row that leaves it out still expects
// ItemShape::Default.
struct AcceptedCase {
    std::vector<std::string_view> arguments;
    std::filesystem::path file;
    std::size_t rows;
    std::uint64_t seed;
    Overwrite overwrite;
    ItemShape shape = ItemShape::Default;
};

TEST(CommandLineTest, AcceptedCommandLines)
{
    // The rows include the upper limits: 100000000 rows, and the seed 18446744073709551615, which
    // is the largest 64-bit unsigned value. After "--" an argument is no longer an option, so
    // "--rows" becomes the file name there; a lone "-" is a file name too.
    const AcceptedCase cases[] = {
        {{}, "db1.mdb", 1000, 1, Overwrite::No},
        {{"out.mdb"}, "out.mdb", 1000, 1, Overwrite::No},
        {{"--rows", "0"}, "db1.mdb", 0, 1, Overwrite::No},
        {{"--rows", "1000000", "--seed", "18446744073709551615", "--force", "x/y.mdb"}, "x/y.mdb", 1000000,
         18446744073709551615ULL, Overwrite::Yes},
        {{"--rows=25", "--seed=7"}, "db1.mdb", 25, 7, Overwrite::No},
        {{"a.mdb", "--force"}, "a.mdb", 1000, 1, Overwrite::Yes},
        {{"--", "--rows"}, "--rows", 1000, 1, Overwrite::No},
        {{"-"}, "-", 1000, 1, Overwrite::No},
        {{"--rows", "100000000"}, "db1.mdb", 100'000'000, 1, Overwrite::No},
        {{"--shape", "item-master"}, "db1.mdb", 1000, 1, Overwrite::No, ItemShape::ItemMaster},
        {{"--shape=default", "x.mdb"}, "x.mdb", 1000, 1, Overwrite::No, ItemShape::Default},
    };
    for (const auto& c : cases) {
        const GenDbCommand command = parseCommandLine(c.arguments);
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_FALSE(command.showHelp);
        EXPECT_EQ(command.file, c.file);
        EXPECT_EQ(command.rows, c.rows);
        EXPECT_EQ(command.seed, c.seed);
        EXPECT_EQ(command.overwrite, c.overwrite);
        EXPECT_EQ(command.shape, c.shape);
        EXPECT_FALSE(command.showVersion);
    }
}

TEST(CommandLineTest, ConnectionStringIsTakenWholeInPlaceOfTheFile)
{
    // The quoted password holds both '=' and ';', so a parser that split or unquoted the value
    // would fail the comparison.
    const std::string_view text = "Provider=PostgreSQL;Initial Catalog=items;Password=\"a=b;c\"";
    const GenDbCommand command = parseCommandLine({"--connection", text, "--rows", "7", "--force"});
    EXPECT_EQ(command.connection, std::string(text));
    EXPECT_EQ(command.rows, 7u);
    EXPECT_EQ(command.overwrite, Overwrite::Yes);
    // Only the first '=' parts the option from its value; the second belongs to the connection
    // string.
    EXPECT_EQ(parseCommandLine({"--connection=Provider=PostgreSQL"}).connection, "Provider=PostgreSQL");
    EXPECT_EQ(parseCommandLine({}).connection, std::nullopt);
}

TEST(CommandLineTest, HelpIsAsked)
{
    for (std::string_view help : {"--help", "-h"})
        EXPECT_TRUE(parseCommandLine({"--rows", "5", help}).showHelp) << help;
}

TEST(CommandLineTest, VersionIsAsked)
{
    const GenDbCommand command = parseCommandLine({"--version"});
    EXPECT_TRUE(command.showVersion);
    EXPECT_FALSE(command.showHelp);
}

TEST(CommandLineTest, RejectionNamesTheArgumentInOneLine)
{
    // 18446744073709551616 is one more than 64 bits can hold, yet it must give the same message as
    // 100000001. The messages for the misspelt option and the unknown provider leave out the
    // password that was typed with them.
    const std::pair<std::vector<std::string_view>, std::string> cases[] = {
        {{"--rows", "100000001"}, "--rows takes at most 100000000, not '100000001'"},
        {{"--rows", "18446744073709551616"}, "--rows takes at most 100000000, not '18446744073709551616'"},
        {{"--rows", "12x"}, "--rows needs a whole number, not '12x'"},
        {{"--shape", "wide"}, "--shape takes default or item-master, not 'wide'"},
        {{"--bogus"}, "unknown option '--bogus'"},
        {{"--conection=Provider=PostgreSQL;Password=secret"}, "unknown option '--conection'"},
        {{"--connection", "Password=secret", "a.mdb"}, "--connection excludes FILE"},
        {{"--connection", ""}, "--connection needs a connection string, not an empty one"},
        {{"--connection", " \t "}, "--connection needs a connection string, not an empty one"},
        {{"--connection"}, "--connection needs a value"},
        {{"--connection", "Provider=Other;Password=secret"},
         "--connection names the provider 'Other'; it takes Provider=PostgreSQL, Provider=ODBC, Provider=MariaDB or Provider=MySQL"},
    };
    for (const auto& [arguments, message] : cases) {
        try {
            parseCommandLine(arguments);
            // Records the failure without leaving the loop, so the remaining cases still run.
            ADD_FAILURE() << "accepted " << testing::PrintToString(arguments);
        } catch (const UsageError& error) {
            // The expected message is a std::string, so this compares the text and not two
            // pointers.
            EXPECT_EQ(error.what(), message);
        }
    }
}

TEST(CommandLineTest, RejectedCommandLines)
{
    // Values are matched strictly: "Default" fails where "default" is accepted, signs and leading
    // spaces are refused, and a flag such as --force takes no value.
    const std::vector<std::vector<std::string_view>> cases = {
        {"--rows", "12x"},
        {"--rows", "-1"},
        {"--rows", "+5"},
        {"--rows", ""},
        {"--rows", " 5"},
        {"--rows", "0x10"},
        {"--rows"},
        {"--rows="},
        {"--seed", "18446744073709551616"},
        {"--seed", "1.5"},
        {"--force=yes"},
        {"--version=1"},
        {"--shape"},
        {"--shape", "Default"},
        {"--rows", "100000001"},
        {"--bogus"},
        {"-r", "5"},
        {"a.mdb", "b.mdb"},
        {""},
    };
    for (const auto& arguments : cases)
        EXPECT_THROW(parseCommandLine(arguments), UsageError) << testing::PrintToString(arguments);
}

} // namespace
