#include "SqliteReader.h"
#include "TempFolder.h"

#include "gendb/ItemGenerator.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ToolResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

std::string readFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Runs the built tool in `folder`, its output caught in files of `outputFolder`.
ToolResult runTool(const std::vector<std::string>& arguments, const std::filesystem::path& folder,
                   const std::filesystem::path& outputFolder)
{
    const auto outFile = outputFolder / "stdout.txt";
    const auto errFile = outputFolder / "stderr.txt";
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(GENDB_EXECUTABLE));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const pid_t pid = ::fork();
    if (pid == 0) {
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(folder.c_str()) != 0)
            ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ToolResult result;
    int status = 0;
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    result.out = readFile(outFile);
    result.err = readFile(errFile);
    return result;
}

class GenDbToolTest : public ::testing::Test {
protected:
    ToolResult run(const std::vector<std::string>& arguments) { return runTool(arguments, work.path(), output.path()); }

    testsupport::TempFolder work;
    testsupport::TempFolder output;
};

TEST_F(GenDbToolTest, WritesAThousandItemsToDb1ByDefault)
{
    const ToolResult result = run({});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Wrote 1000 items to db1.mdb\n");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(gendbtest::readTable(work / "db1.mdb").rows.size(), 1000u);
}

TEST_F(GenDbToolTest, WritesTheRequestedItemsToTheGivenFile)
{
    const ToolResult result = run({"--rows", "25", "--seed", "7", "items.mdb"});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Wrote 25 items to items.mdb\n");
    std::vector<gendb::ItemRow> expected;
    for (std::size_t i = 0; i < 25; ++i)
        expected.push_back(gendb::generateItem(i, 7));
    EXPECT_EQ(gendbtest::readTable(work / "items.mdb").rows, gendbtest::rowsOf(expected));
}

TEST_F(GenDbToolTest, ExistingFileIsKeptUnlessForced)
{
    ASSERT_EQ(run({"--rows", "3"}).exitCode, 0);

    const ToolResult refused = run({"--rows", "5"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "itemload-gendb: 'db1.mdb' already exists; use --force to replace it\n");
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(gendbtest::readTable(work / "db1.mdb").rows.size(), 3u);

    const ToolResult forced = run({"--rows", "5", "--force"});
    EXPECT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(gendbtest::readTable(work / "db1.mdb").rows.size(), 5u);
}

TEST_F(GenDbToolTest, UnwritableFileIsAnError)
{
    const ToolResult result = run({"missing-folder/db1.mdb"});

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err.rfind("itemload-gendb: cannot write 'missing-folder/db1.mdb': ", 0), 0u) << result.err;
}

TEST_F(GenDbToolTest, BadArgumentsShowTheUsage)
{
    const std::vector<std::vector<std::string>> cases = {{"--rows", "12x"}, {"--rows", "-3"}, {"--what"},
                                                         {"a.mdb", "b.mdb"}};
    for (const auto& arguments : cases) {
        const ToolResult result = run(arguments);
        SCOPED_TRACE(testing::PrintToString(arguments));
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err.rfind("itemload-gendb: ", 0), 0u) << result.err;
        EXPECT_NE(result.err.find("Usage: itemload-gendb"), std::string::npos) << result.err;
        EXPECT_EQ(result.out, "");
    }
    EXPECT_TRUE(gendbtest::fileNames(work.path()).empty());
}

TEST_F(GenDbToolTest, HelpPrintsTheUsage)
{
    const ToolResult result = run({"--help"});

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out.rfind("Usage: itemload-gendb [--rows N] [--seed S] [--force] [FILE]\n", 0), 0u);
    EXPECT_TRUE(gendbtest::fileNames(work.path()).empty());
}

} // namespace
