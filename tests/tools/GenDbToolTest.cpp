/*
 * Runs the itemload-gendb executable as a separate process and checks what a caller can see: exit
 * code, standard output, error output and the files it leaves. Each test starts with an empty work
 * folder, which is the tool's current folder, so relative names such as db1.mdb land there. Most
 * tests use run, which waits for the end; those about signals use start, so that they can act
 * while the tool writes. The last test calls gendb::serverSettings directly, without a process.
 */
#include "SmallFileSystem.h"
#include "SqliteReader.h"
#include "TempFolder.h"
#include "TerminalRun.h"
#include "ToolProcess.h"

#include "gendb/GenDbError.h"
#include "gendb/ItemGenerator.h"
#include "gendb/ServerLogin.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <unistd.h>

namespace {

using testsupport::ToolProcess;
using testsupport::ToolResult;

// Waits, for at most ten seconds, until `file` holds some bytes.
bool fileGrows(const std::filesystem::path& file)
{
    for (int attempt = 0; attempt < 2000; ++attempt) {
        std::error_code error;
        // file_size reports failure by returning the largest possible value, which is also greater
        // than 0, so a file that does not exist yet would pass without the look at error. The size
        // must be asked first, as that call sets error.
        if (std::filesystem::file_size(file, error) > 0 && !error)
            return true;
        ::usleep(5000);
    }
    return false;
}

class GenDbToolTest : public ::testing::Test {
protected:
    ToolResult run(const std::vector<std::string>& arguments) { return start(arguments)->wait(); }
    std::unique_ptr<ToolProcess> start(const std::vector<std::string>& arguments)
    {
        return std::make_unique<ToolProcess>(GENDB_EXECUTABLE, arguments, work.path(), output.path());
    }
    // The tool's temporary file while it writes db1.mdb.
    std::filesystem::path temporaryOf(const ToolProcess& tool) const
    {
        // The process id is part of the name, so the path is known once the tool has started; for
        // process 4711 it is .db1.mdb.4711.tmp in the work folder.
        return work / (".db1.mdb." + std::to_string(tool.pid()) + ".tmp");
    }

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

TEST_F(GenDbToolTest, NoRowsMakeAnEmptyTable)
{
    const ToolResult result = run({"--rows", "0"});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Wrote 0 items to db1.mdb\n");
    const auto table = gendbtest::readTable(work / "db1.mdb");
    EXPECT_EQ(table.columns.size(), 10u);
    EXPECT_TRUE(table.rows.empty());
}

TEST_F(GenDbToolTest, WritesTheRequestedItemsToTheGivenFile)
{
    const ToolResult result = run({"--rows", "25", "--seed", "7", "items.mdb"});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Wrote 25 items to items.mdb\n");
    std::vector<gendb::ItemRow> expected;
    // An item follows from its index and the seed, so generating 0 to 24 with seed 7 in this
    // process must give the rows the tool wrote, in the same order.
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

TEST_F(GenDbToolTest, AFolderWithoutRoomForTheDatabaseIsRefusedBeforeAnythingIsWritten)
{
    const std::filesystem::path small = work / "small";
    std::filesystem::create_directory(small);
    // The lambda runs in a forked child, where a failed gtest check would not reach this process.
    // It therefore returns 0 or 1 as exit code and prints the details itself.
    const std::optional<int> code = gendbtest::inSmallFileSystem(small, [&] {
        const ToolResult result = run({"--rows", "100000", (small / "db1.mdb").string()});
        // The estimate between the two parts is not checked. The small file system has 1,048,576
        // bytes free, which is a little over one million, and rounding up to whole megabytes gives
        // the 2 MB in the message.
        const std::string start = "itemload-gendb: not enough room for '" + (small / "db1.mdb").string() + "': it needs about ";
        const std::string end = " MB, and '" + small.string() + "' has 2 MB free\n";
        const bool refused = result.exitCode == 1 && result.err.rfind(start, 0) == 0 && result.err.size() > end.size()
                             && result.err.compare(result.err.size() - end.size(), end.size(), end) == 0;
        if (!refused)
            std::fprintf(stderr, "exit code %d: %s", result.exitCode, result.err.c_str());
        // The folder must be looked at in here: the small file system is mounted in the child's
        // own namespace, and the parent would see the folder beneath it, which is empty in any
        // case.
        return refused && std::filesystem::is_empty(small) ? 0 : 1;
    });
    if (!code)
        GTEST_SKIP() << "no user and mount namespace for a small file system here";
    EXPECT_EQ(*code, 0);
}

TEST_F(GenDbToolTest, BadArgumentIsNamedInOneLineWithAPointerToHelp)
{
    // 18446744073709551615 is 2^64 - 1, the largest 64-bit number: it is read as a number and
    // refused by the limit, while 12x and -3 are refused as no whole number. The connection cases
    // fix what a message may repeat: a provider given before the password is named, one given
    // after it is not, and the password itself appears in no message.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--rows", "12x"}, "--rows needs a whole number, not '12x'"},
        {{"--rows", "-3"}, "--rows needs a whole number, not '-3'"},
        {{"--rows", "18446744073709551615"}, "--rows takes at most 100000000, not '18446744073709551615'"},
        {{"--shape", "tall"}, "--shape takes default or item-master, not 'tall'"},
        {{"--what"}, "unknown option '--what'"},
        {{"a.mdb", "b.mdb"}, "only one FILE may be given"},
        {{"--connection", "Provider=Other;Data Source=db1.mdb;Password=secret"},
         "--connection names the provider 'Other'; it takes Provider=PostgreSQL, Provider=ODBC, Provider=MariaDB or Provider=MySQL"},
        {{"--connection", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=db1.mdb"},
         "--connection names the provider 'Microsoft.Jet.OLEDB.4.0'; it takes Provider=PostgreSQL, Provider=ODBC, Provider=MariaDB or Provider=MySQL"},
        {{"--connection", "Data Source=/run/pg;Password=secret"},
         "--connection names no Provider; it takes Provider=PostgreSQL, Provider=ODBC, Provider=MariaDB or Provider=MySQL"},
        {{"--connection", "Password=secret;Provider=Other"},
         "--connection names a provider after the password; it takes Provider=PostgreSQL, Provider=ODBC, Provider=MariaDB or Provider=MySQL"},
        {{"--connection", "Provider=PostgreSQL;Password=secret;junk"},
         "--connection is not one of Key=Value settings separated by ';' (Invalid connection string attribute)"},
    };
    for (const auto& [arguments, message] : cases) {
        const ToolResult result = run(arguments);
        SCOPED_TRACE(testing::PrintToString(arguments));
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, "itemload-gendb: " + message + "\nTry 'itemload-gendb --help'.\n");
        EXPECT_EQ(result.out, "");
    }
    EXPECT_TRUE(gendbtest::fileNames(work.path()).empty());
}

TEST_F(GenDbToolTest, HelpPrintsTheUsage)
{
    for (const std::string help : {"--help", "-h"}) {
        const ToolResult result = run({help});

        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out.rfind("Usage: itemload-gendb [OPTION]... [FILE]\n", 0), 0u) << result.out;
        EXPECT_NE(result.out.find("\n  --shape SHAPE "), std::string::npos) << result.out;
        EXPECT_EQ(result.err, "");
    }
    EXPECT_TRUE(gendbtest::fileNames(work.path()).empty());
}

TEST_F(GenDbToolTest, VersionPrintsTheProjectVersion)
{
    const ToolResult result = run({"--version"});

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out.rfind("itemload-gendb (itemload) " ITEMLOAD_PROJECT_VERSION "\n", 0), 0u) << result.out;
    EXPECT_TRUE(gendbtest::fileNames(work.path()).empty());
}

TEST_F(GenDbToolTest, WritesTheItemMasterShape)
{
    const ToolResult result = run({"--shape", "item-master", "--rows", "40"});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    std::vector<gendb::ItemRow> expected;
    // No --seed is given, so the seed 1 here also fixes the tool's default.
    for (std::size_t i = 0; i < 40; ++i)
        expected.push_back(gendb::generateItem(i, 1, gendb::ItemShape::ItemMaster));
    const auto table = gendbtest::readTable(work / "db1.mdb");
    EXPECT_EQ(table.rows, gendbtest::rowsOf(expected));
    EXPECT_EQ(table.columns[1].declaredType, "varchar(50)");
}

TEST_F(GenDbToolTest, InterruptRemovesTheTemporaryFileAndEndsTheToolByTheSignal)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        // Far more rows than get written before the signal comes.
        const auto tool = start({"--rows", "10000000"});
        // A signal sent before the file exists would leave nothing to remove, and the check at the
        // end would pass without proving the removal.
        ASSERT_TRUE(fileGrows(temporaryOf(*tool)));

        ASSERT_EQ(::kill(tool->pid(), signal), 0);
        const ToolResult result = tool->wait();

        // As without a handler, so that a calling shell or script sees the interrupt and stops too.
        EXPECT_EQ(result.signal, signal) << "exit code " << result.exitCode << ", " << result.err;
        EXPECT_TRUE(gendbtest::fileNames(work.path()).empty());
    }
}

TEST_F(GenDbToolTest, ProgressIsOneUpdatingLineOnATerminal)
{
    const testsupport::TerminalResult result =
        testsupport::runOnTerminal(GENDB_EXECUTABLE, {"--rows", "200000"}, work.path(), output / "out.txt");
    const std::string& shown = result.shown;

    // 65,536 of 200,000 is 32.768 percent and is expected as 32, because the percentage is cut and
    // not rounded.
    ASSERT_TRUE(result.exitedWithZero) << shown;
    // The first count is shown at once, the last always; the time stands before each.
    for (const char* step :
         {" s  db1.mdb: 65,536 of 200,000 rows (32 %)", " s  db1.mdb: 200,000 of 200,000 rows (100 %)"})
        EXPECT_NE(shown.find(step), std::string::npos) << step << " in " << shown;
    EXPECT_EQ(shown.find('\n'), std::string::npos) << "one line, rewritten in place: " << shown;
    // The four characters are a carriage return and the escape sequence ESC [ K, which erases from
    // the cursor to the end of the line.
    EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K") << "the line is cleared at the end";
    EXPECT_EQ(testsupport::readWholeFile(output / "out.txt"), "Wrote 200000 items to db1.mdb\n");
    EXPECT_EQ(gendbtest::readTable(work / "db1.mdb").rows.size(), 200000u);
}

TEST_F(GenDbToolTest, OutputThatCannotBeWrittenIsAnError)
{
    const std::vector<std::string> cases[] = {{"--rows", "5"}, {"--help"}, {"--version"}};
    for (const auto& arguments : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        // The shell first turns its standard output to /dev/full, where writes fail with "No space
        // left on device", and the tool inherits it. Standard error stays usable, so the message
        // can be read.
        ToolProcess tool("/bin/sh", testsupport::afterShellSetUp("exec >/dev/full", GENDB_EXECUTABLE, arguments),
                         work.path(), output.path());
        const ToolResult result = tool.wait();

        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "itemload-gendb: cannot write the output (stdout): No space left on device\n");
    }
    // Of the three cases the first alone writes a database. Its table is complete although the
    // exit code is 1, so that code does not mean the file is missing.
    EXPECT_EQ(gendbtest::readTable(work / "db1.mdb").rows.size(), 5u) << "the database itself is written";
}

TEST_F(GenDbToolTest, LeftoverOfAKilledRunIsRemovedByTheNextRun)
{
    const auto killed = start({"--rows", "10000000"});
    const std::filesystem::path leftover = temporaryOf(*killed);
    ASSERT_TRUE(fileGrows(leftover));
    ASSERT_EQ(::kill(killed->pid(), SIGKILL), 0);
    // -1 is the exit code given for a process ended by a signal. Waiting here also matters for the
    // next run: until it is waited for, a killed process keeps its id and would still look alive.
    EXPECT_EQ(killed->wait().exitCode, -1);
    ASSERT_EQ(gendbtest::fileNames(work.path()), std::vector<std::string>{leftover.filename().string()});

    const ToolResult next = run({"--rows", "5"});

    EXPECT_EQ(next.exitCode, 0) << next.err;
    EXPECT_EQ(gendbtest::fileNames(work.path()), std::vector<std::string>{"db1.mdb"});
}

} // namespace

namespace {

TEST(GenDbServerSettings, NameNoProviderGivenAfterThePassword)
{
    // Turns both outcomes into text: the message of a GenDbError, or "accepted" when nothing is
    // thrown.
    const auto refusal = [](const std::string& text) {
        try {
            gendb::serverSettings(text);
        } catch (const gendb::GenDbError& error) {
            return std::string(error.what());
        }
        return std::string("accepted");
    };
    EXPECT_EQ(refusal("Provider=Other;Password=secret"),
              "the connection string must name Provider=PostgreSQL, Provider=ODBC or Provider=MariaDB, not 'Other'");
    // With the provider behind the password, the name Other4711 is left out of the message, so
    // that nothing following a password is repeated.
    EXPECT_EQ(refusal("Password=secret;Provider=Other4711"),
              "the connection string must name Provider=PostgreSQL, Provider=ODBC or Provider=MariaDB, not one given after the "
              "password");
    EXPECT_EQ(refusal("Password=secret;Provider=ODBC"), "accepted");
}

} // namespace
