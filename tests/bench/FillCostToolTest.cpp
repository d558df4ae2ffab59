// itemload-fillcost run as a user runs it: where it works, what it leaves, how it fails.
#include "CaseName.h"
#include "TempFolder.h"
#include "ToolProcess.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using testsupport::EnvironmentChange;
using testsupport::ToolProcess;
using testsupport::ToolResult;

// Starts the fill-cost tool as a child process for each check and judges it from outside: exit
// code or ending signal, both output streams, and the names left in its folders. The fixture gives
// each test a fresh working folder with a "tmp" inside it, which the child sees as TMPDIR, so an
// empty "tmp" afterwards proves that the tool cleaned up. Tests start the tool directly, or
// through a shell when something must be set up inside the very process that becomes the tool. The
// usage text is matched exactly after a bad command line and as the start of the help.
const std::string kUsage = "Usage: itemload-fillcost [--rows N] [--repeat K] [--folder DIR]\n";

// Sorted because a directory iterator gives entries in no set order, while the tests compare the
// result with a fixed list.
std::vector<std::string> namesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

class FillCostToolTest : public ::testing::Test {
protected:
    // The members are initialised before this body runs, so `temporary` already names a path
    // inside `work`. The folder has to exist before the tool starts, since it is handed over as
    // TMPDIR.
    FillCostToolTest() { fs::create_directory(temporary); }

    std::vector<EnvironmentChange> environment() const { return {{"TMPDIR", temporary.string()}}; }
    ToolResult run(const std::vector<std::string>& arguments)
    {
        // The child runs in `work`, which is why a relative --folder such as "given" can be looked
        // up as work / "given" afterwards.
        return ToolProcess(FILLCOST_EXECUTABLE, arguments, work.path(), output.path(), environment()).wait();
    }
    // The tool started by a shell, in the shell's own process, after the shell command `setUp`.
    ToolResult runAfter(const std::string& setUp, const std::vector<std::string>& arguments)
    {
        return ToolProcess("/bin/sh", testsupport::afterShellSetUp(setUp, FILLCOST_EXECUTABLE, arguments), work.path(),
                           output.path(), environment())
            .wait();
    }

    testsupport::TempFolder work;
    testsupport::TempFolder output;
    // Built from `work`, so it must stay declared after it: members are initialised in the order
    // of declaration.
    const fs::path temporary = work / "tmp"; // the tool's TMPDIR
};

// The folder a process of the same id would have worked in, made beforehand by another
// user in a shared temporary folder, with db1.mdb in it a link to a file of the user's.
TEST_F(FillCostToolTest, WorksInAFolderOfItsOwnWhateverAnotherUserMadeInTheTemporaryFolder)
{
    if (::geteuid() == 0 && !fs::exists("/usr/bin/setpriv"))
        GTEST_SKIP() << "root needs setpriv (util-linux) to plant the folder as another user";
    // Anyone may create entries here, but the sticky bit keeps a plain user from removing or
    // renaming those of others, as in a usual shared temporary folder.
    fs::permissions(temporary, fs::perms::all | fs::perms::sticky_bit);
    std::ofstream(work / "mine.mdb") << "mine";
    // As root the folder is planted by nobody; a plain user plants it as itself, which the
    // tool must ignore all the same.
    const std::string asAnotherUser = ::geteuid() == 0 ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
    // The outer shell expands $$ and keeps the result in P, because the inner sh is a process with
    // another id. The outer shell then becomes the tool, so P ends in the tool's own process id.
    // The inner sh receives "-" as $0, the folder as $1 and the link target as $2. If planting
    // fails, exit code 99 makes the test fail instead of passing with nothing planted.
    const std::string plant = "P=\"$TMPDIR/itemload-fillcost-$$\"; " + asAnotherUser
        + "sh -c 'mkdir -m 777 \"$1\" && ln -s \"$2\" \"$1/db1.mdb\" && ln -s \"$2\" \"$1/master.mdb\"' - \"$P\" \""
        + (work / "mine.mdb").string() + "\" || exit 99";

    const ToolResult result = runAfter(plant, {"--rows", "50", "--repeat", "1"});

    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("median of 1 (50 item-master rows)"), std::string::npos) << result.out;
    // A database written through either link would replace or extend these four bytes. Comparing a
    // prefix of up to 16 bytes still proves the whole content, as a longer file gives a longer
    // prefix, and it keeps a failure message short.
    EXPECT_EQ(testsupport::readWholeFile(work / "mine.mdb").substr(0, 16), "mine");
    const std::vector<std::string> left = namesIn(temporary);
    ASSERT_EQ(left.size(), 1u) << "the tool's own folder is removed, the planted one left alone";
    EXPECT_EQ(namesIn(temporary / left[0]), (std::vector<std::string>{"db1.mdb", "master.mdb"}));
    struct stat planted {};
    ASSERT_EQ(::stat((temporary / left[0]).c_str(), &planted), 0);
    // The owner shows that the folder still there is the planted one, not one the tool made under
    // the same name.
    EXPECT_EQ(planted.st_uid, ::geteuid() == 0 ? 65534u : ::geteuid());
}

// One place for the tool to work in, and the folder that must exist and be empty after the run.
struct FolderCase {
    std::string name;
    std::vector<std::string> folderOption; // --folder and its value, or nothing for TMPDIR
    std::string emptiedFolder; // in `work`, made by the test unless the tool makes it
    bool toolMakesIt;
};

class FillCostFolderTest : public FillCostToolTest, public ::testing::WithParamInterface<FolderCase> {};

// The generated database and its copy go with the run's own folder; the folder named stays.
TEST_P(FillCostFolderTest, ARunLeavesNothingBehind)
{
    const FolderCase& c = GetParam();
    // For the TMPDIR case the fixture has already made "tmp", and create_directories accepts a
    // folder that exists. For "new/sub" nothing is made, so the tool has to create both levels.
    if (!c.toolMakesIt)
        fs::create_directories(work / c.emptiedFolder);
    std::vector<std::string> arguments = {"--rows", "50", "--repeat", "2"};
    arguments.insert(arguments.end(), c.folderOption.begin(), c.folderOption.end());

    const ToolResult result = run(arguments);

    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_NE(result.out.find("run 2: plain "), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("median of 2 (50 item-master rows)"), std::string::npos) << result.out;
    // Asserted first because listing a missing folder would throw. It also shows that a folder the
    // tool made for --folder outlives the run.
    ASSERT_TRUE(fs::is_directory(work / c.emptiedFolder));
    EXPECT_EQ(namesIn(work / c.emptiedFolder), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Folders, FillCostFolderTest,
                         ::testing::Values(FolderCase{"the temporary folder", {}, "tmp", false},
                                           FolderCase{"a folder given", {"--folder", "given"}, "given", false},
                                           FolderCase{
                                               "a folder given and made", {"--folder", "new/sub"}, "new/sub", true}),
                         [](const auto& info) { return testsupport::caseName(info.index, info.param.name); });

// The limit counts units of 512 bytes, so 64 of them give 32768 bytes. An ignored signal stays
// ignored across exec: with XFSZ ignored, a write past the limit returns an error the tool can
// report, instead of the signal killing it.
TEST_F(FillCostToolTest, ARunThatFailsLeavesNothingBehind)
{
    // Files of at most 32 KB: the generated database does not fit.
    const ToolResult result = runAfter("trap '' XFSZ; ulimit -f 64", {"--rows", "5000", "--repeat", "1"});

    EXPECT_EQ(result.exitCode, 1);
    // rfind with position 0 can match only at the start, so this checks a prefix.
    EXPECT_EQ(result.err.rfind("itemload-fillcost: ", 0), 0u) << result.err;
    EXPECT_NE(result.err.find("master.mdb': "), std::string::npos) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(namesIn(temporary), std::vector<std::string>{});
}

// Interrupted in a fill, with both databases and the fill's journal in its folder, and
// ended by the signal.
TEST_F(FillCostToolTest, AnInterruptLeavesNothingBehind)
{
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        // So many rows and repeats keep the tool busy long enough for the signal to land in the
        // middle of its work.
        ToolProcess tool(FILLCOST_EXECUTABLE, {"--rows", "50000", "--repeat", "1000"}, work.path(), output.path(),
                         environment());
        // The bound only keeps a broken tool from hanging the test.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // The name of the tool's folder is not known here, so every entry of TMPDIR is searched.
        // The journal beside db1.mdb exists while a transaction is open on it, which marks a fill
        // under way.
        auto filling = [&] {
            for (const auto& entry : fs::directory_iterator(temporary))
                if (fs::exists(entry.path() / "db1.mdb-journal"))
                    return true;
            return false;
        };
        while (!filling() && std::chrono::steady_clock::now() < giveUp)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ASSERT_TRUE(filling()) << "the tool never began a fill";
        ASSERT_EQ(::kill(tool.pid(), signal), 0);

        const ToolResult result = tool.wait();

        // The tool must end by the signal itself, not by an ordinary exit after cleaning up, so
        // that whoever started it can tell it was interrupted.
        EXPECT_EQ(result.signal, signal) << result.err;
        // Also the starting state for the next signal: a journal left from this round would make
        // filling() true before the next tool had begun.
        EXPECT_EQ(namesIn(temporary), std::vector<std::string>{});
    }
}

TEST_F(FillCostToolTest, FolderThatCannotBeMadeIsAnError)
{
    std::ofstream(work / "plain-file") << "";
    fs::create_directory(work / "read-only");
    // Reading and entering stay allowed, so the folder can still be listed at the end; creating
    // anything in it is refused.
    fs::permissions(work / "read-only", fs::perms::owner_read | fs::perms::owner_exec);
    std::vector<std::pair<std::string, std::string>> cases = {
        {"plain-file/sub", "cannot make the folder 'plain-file/sub': Not a directory"},
        {"plain-file", "cannot make the folder 'plain-file': Not a directory"},
    };
    if (::geteuid() != 0) { // root writes any folder
        cases.push_back({"read-only/sub", "cannot make the folder 'read-only/sub': Permission denied"});
        // This folder exists, so the failure comes one step later, when the tool makes its own
        // folder inside, and the message differs.
        cases.push_back({"read-only", "cannot make a folder of its own in 'read-only': Permission denied"});
    }
    for (const auto& [folder, why] : cases) {
        SCOPED_TRACE(folder);
        const ToolResult result = run({"--rows", "50", "--repeat", "1", "--folder", folder});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "itemload-fillcost: " + why + "\n");
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(namesIn(work / "read-only"), std::vector<std::string>{});
}

TEST_F(FillCostToolTest, BadCommandLineIsAUsageErrorBeforeAnythingIsMade)
{
    // The "-x" case puts a valid --folder f before the bad option, so a tool that acted on options
    // while reading them would leave "f" behind. The twenty-digit repeat exceeds what 64 bits hold
    // and must be refused, not wrapped or cut to a limit.
    const std::pair<std::vector<std::string>, std::string> cases[] = {
        {{"--rowz", "50"}, "unknown option '--rowz'"},
        {{"--rows", "50", "--folder", "f", "-x"}, "unknown option '-x'"},
        {{"50"}, "unknown option '50'"},
        {{"--rows"}, "--rows needs a value"},
        {{"--rows", "0"}, "--rows takes a whole number from 1, not '0'"},
        {{"--rows", "12x"}, "--rows takes a whole number from 1, not '12x'"},
        {{"--rows", ""}, "--rows takes a whole number from 1, not ''"},
        {{"--repeat", "-1"}, "--repeat takes a whole number from 1, not '-1'"},
        {{"--repeat", "99999999999999999999"}, "--repeat takes a whole number from 1, not '99999999999999999999'"},
        {{"--folder", ""}, "--folder names no folder: the path is empty"},
    };
    for (const auto& [arguments, why] : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const ToolResult result = run(arguments);
        // A wrong command line gives 2, while a run that fails gives 1, so scripts can tell them
        // apart.
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, "itemload-fillcost: " + why + "\n" + kUsage);
        EXPECT_EQ(result.out, "");
    }
    EXPECT_EQ(namesIn(temporary), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(work / "f"));
}

// Help that was asked for is a success: the usage goes to standard output with exit code 0, not to
// standard error as after a mistake.
TEST_F(FillCostToolTest, HelpTellsWhereItWorks)
{
    const ToolResult result = run({"--help"});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.out.rfind(kUsage, 0), 0u) << result.out;
    EXPECT_NE(result.out.find("removed at the end"), std::string::npos) << result.out;
    EXPECT_EQ(result.err, "");
}

} // namespace
