#include "gendb/CommandLine.h"

#include <gtest/gtest.h>

using namespace gendb;

namespace {

struct AcceptedCase {
    std::vector<std::string_view> arguments;
    std::filesystem::path file;
    std::size_t rows;
    std::uint64_t seed;
    Overwrite overwrite;
};

TEST(CommandLineTest, AcceptedCommandLines)
{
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
    };
    for (const auto& c : cases) {
        const GenDbCommand command = parseCommandLine(c.arguments);
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        EXPECT_FALSE(command.showHelp);
        EXPECT_EQ(command.file, c.file);
        EXPECT_EQ(command.rows, c.rows);
        EXPECT_EQ(command.seed, c.seed);
        EXPECT_EQ(command.overwrite, c.overwrite);
    }
}

TEST(CommandLineTest, HelpIsAsked)
{
    for (std::string_view help : {"--help", "-h"})
        EXPECT_TRUE(parseCommandLine({"--rows", "5", help}).showHelp) << help;
}

TEST(CommandLineTest, RejectedCommandLines)
{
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
        {"--bogus"},
        {"-r", "5"},
        {"a.mdb", "b.mdb"},
        {""},
    };
    for (const auto& arguments : cases)
        EXPECT_THROW(parseCommandLine(arguments), UsageError) << testing::PrintToString(arguments);
}

} // namespace
