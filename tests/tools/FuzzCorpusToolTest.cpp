// The fuzzer's seed corpus tool, run as a developer runs it: every seed written, or a
// clear error and exit 1, never a seed lost in silence.
#include "TempFolder.h"
#include "ToolProcess.h"

#include <gtest/gtest.h>

#include <set>

namespace {

using testsupport::ToolProcess;
using testsupport::ToolResult;

// A set, because a folder is listed in no particular order; sorted names can be compared directly.
// A missing folder throws, which fails the test.
std::set<std::string> namesIn(const std::filesystem::path& folder)
{
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.insert(entry.path().filename().string());
    return names;
}

class FuzzCorpusToolTest : public ::testing::Test {
protected:
    // Runs the tool through /bin/sh so that a test can change its surroundings first; "true"
    // changes nothing. The shell is replaced by the tool through exec, so the exit code is the
    // tool's own. TMPDIR points to a folder of the test's, where leftover scratch files can be
    // seen.
    ToolResult run(const std::string& setUp = "true")
    {
        return ToolProcess("/bin/sh", testsupport::afterShellSetUp(setUp, CORPUS_EXECUTABLE, {corpus.string()}),
                           work.path(), output.path(), {{"TMPDIR", scratch.path().string()}})
            .wait();
    }

    testsupport::TempFolder work;
    testsupport::TempFolder output;
    testsupport::TempFolder scratch;
    // Initialised from work, so it must stay declared after it. The folder is only named here, not
    // created: in the first test the tool has to make it.
    const std::filesystem::path corpus = work / "corpus";
};

TEST_F(FuzzCorpusToolTest, WritesEverySeedOfTheCorpus)
{
    const ToolResult result = run();

    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    const std::set<std::string> seeds = namesIn(corpus);
    // Compares names only, so a seed added or dropped on one side fails here while a change of
    // content does not.
    EXPECT_EQ(seeds, namesIn(COMMITTED_CORPUS));
    for (const std::string& seed : seeds) {
        EXPECT_GT(std::filesystem::file_size(corpus / seed), 0u) << seed;
        EXPECT_NE(result.out.find((corpus / seed).string() + ": "), std::string::npos) << seed;
    }
    EXPECT_TRUE(namesIn(scratch.path()).empty()) << "the scratch databases are removed";
}

TEST_F(FuzzCorpusToolTest, AWriteThatFailsIsAnErrorAndLeavesNoShortSeed)
{
    // The first seed goes to a device that takes no byte; its few bytes fail only at the close.
    std::filesystem::create_directories(corpus);
    // Writing through the link reaches /dev/full, which fails with "No space left on device". The
    // empty folder expected at the end means that the link is removed too.
    std::filesystem::create_symlink("/dev/full", corpus / "items-0.packet");

    const ToolResult result = run();

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err,
              "itemload-fuzz-corpus: cannot write the seed '" + (corpus / "items-0.packet").string()
                  + "': No space left on device\n");
    EXPECT_TRUE(namesIn(corpus).empty()) << "nothing after the failure, and not the seed that failed";
    EXPECT_TRUE(namesIn(scratch.path()).empty());
}

TEST_F(FuzzCorpusToolTest, OutputThatCannotBeWrittenIsAnError)
{
    // The shell redirects stdout after ToolProcess has pointed it at a file, so the tool writes to
    // the full device, while stderr still reaches the file that is checked.
    const ToolResult result = run("exec >/dev/full");

    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "itemload-fuzz-corpus: cannot write the output (stdout): No space left on device\n");
}

} // namespace
