// Where the bench writes a file it ends with: beside the path, moved onto it, never
// through a link; checked by the same rules before anything is measured.
#include "OutputFile.h"
#include "../ado/AsUser.h"
#include "BenchError.h"
#include "CaseName.h"
#include "TempFolder.h"
#include "ToolProcess.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sys/stat.h>

namespace {

namespace fs = std::filesystem;
using adotest::User;

void writeFile(const fs::path& file, const std::string& content)
{
    std::ofstream(file, std::ios::binary) << content;
}

mode_t modeOf(const fs::path& file)
{
    struct stat status {};
    EXPECT_EQ(::lstat(file.c_str(), &status), 0);
    return status.st_mode & 07777;
}

// The message of the BenchError that `write` throws, or "" when it throws none.
template <class Write> std::string failureOf(Write&& write)
{
    try {
        write();
    } catch (const bench::BenchError& error) {
        return error.what();
    }
    return "";
}

class OutputFileTest : public ::testing::Test {
protected:
    OutputFileTest()
    {
        // A folder any user may write, where only a file's owner may replace it, as /tmp.
        fs::create_directory(shared);
        fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    }
    std::vector<std::string> namesInShared() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(shared))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    testsupport::TempFolder work;
    const fs::path shared = work / "shared";
};

TEST_F(OutputFileTest, NewFileIsWrittenWhole)
{
    const mode_t previous = ::umask(022);
    bench::writeOutputFile(shared / "plot.svg", "the plot", "<svg/>");
    ::umask(previous);
    EXPECT_EQ(testsupport::readWholeFile(shared / "plot.svg"), "<svg/>");
    EXPECT_EQ(modeOf(shared / "plot.svg"), 0644u);
    EXPECT_EQ(namesInShared(), std::vector<std::string>{"plot.svg"}) << "no file is left beside it";
}

TEST_F(OutputFileTest, FileReplacedKeepsItsPermissions)
{
    writeFile(shared / "plot.png", "an older plot, longer than the new one");
    fs::permissions(shared / "plot.png", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    bench::writeOutputFile(shared / "plot.png", "the plot", "new");
    EXPECT_EQ(testsupport::readWholeFile(shared / "plot.png"), "new");
    EXPECT_EQ(modeOf(shared / "plot.png"), 0640u);
}

// The user's own link is replaced; the file it names, which may be anywhere, is not written.
TEST_F(OutputFileTest, LinkOfTheUsersOwnIsReplacedNotFollowed)
{
    writeFile(work / "elsewhere.png", "kept");
    fs::create_symlink(work / "elsewhere.png", shared / "plot.png");
    bench::writeOutputFile(shared / "plot.png", "the plot", "new");
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(shared / "plot.png")));
    EXPECT_EQ(testsupport::readWholeFile(shared / "plot.png"), "new");
    EXPECT_EQ(testsupport::readWholeFile(work / "elsewhere.png"), "kept");
}

struct AnotherUsersEntry {
    std::string name;
    bool link; // else a file of theirs that anyone may write
};

class OutputFileOfAnotherUserTest : public OutputFileTest, public ::testing::WithParamInterface<AnotherUsersEntry> {};

// What another user has at the path in a shared folder, refused alike before measuring and
// when written: by root (the entry nobody's) and by a plain user, nobody (the entry root's).
TEST_P(OutputFileOfAnotherUserTest, IsRefusedByTheCheckAndTheWriteAlike)
{
    if (!adotest::canActAs(User::Root))
        GTEST_SKIP() << "only root can give an entry to another user and act as a plain user";
    const AnotherUsersEntry& c = GetParam();
    writeFile(work / "mine.png", "mine");
    const fs::path plot = shared / "plot.png";
    // Planted by the other user, a real one: nobody for root's check, root for nobody's.
    const auto plant = [&](uid_t owner) {
        if (c.link) {
            fs::create_symlink(work / "mine.png", plot);
        } else {
            writeFile(plot, "theirs");
            ASSERT_EQ(::chmod(plot.c_str(), 0666), 0);
        }
        ASSERT_EQ(::lchown(plot.c_str(), owner, owner), 0);
    };
    const std::string linkRefused = "cannot write the plot to '" + plot.string() + "': it is a link of another user";
    const std::string fileRefused = "cannot write the plot to '" + plot.string()
        + "': it belongs to another user, and the folder lets only a file's owner replace it";

    plant(65534);
    const std::string rootCheck = failureOf([&] { bench::checkOutputFile(plot, "the plot"); });
    const std::string rootWrite = failureOf([&] { bench::writeOutputFile(plot, "the plot", "new"); });
    EXPECT_EQ(rootCheck, c.link ? linkRefused : "") << "root may replace any file";
    EXPECT_EQ(rootWrite, rootCheck);
    if (c.link) {
        EXPECT_TRUE(fs::is_symlink(plot));
        EXPECT_EQ(namesInShared(), std::vector<std::string>{"plot.png"}) << "no file is left beside it";
    }
    fs::remove(plot);

    plant(0);
    const std::string plainCheck
        = adotest::runAs(User::Plain, [&] { return failureOf([&] { bench::checkOutputFile(plot, "the plot"); }); });
    const std::string plainWrite = adotest::runAs(
        User::Plain, [&] { return failureOf([&] { bench::writeOutputFile(plot, "the plot", "new"); }); });
    EXPECT_EQ(plainCheck, c.link ? linkRefused : fileRefused);
    EXPECT_EQ(plainWrite, plainCheck);
    EXPECT_EQ(namesInShared(), std::vector<std::string>{"plot.png"}) << "no file is left beside it";
    EXPECT_EQ(testsupport::readWholeFile(work / "mine.png"), "mine");
}

INSTANTIATE_TEST_SUITE_P(Entries, OutputFileOfAnotherUserTest,
                         ::testing::Values(AnotherUsersEntry{"a link", true},
                                           AnotherUsersEntry{"a file anyone may write", false}),
                         [](const auto& info) { return testsupport::caseName(info.index, info.param.name); });

// Another user's link that appears between the check and the move is refused all the same.
TEST_F(OutputFileTest, LinkPlantedAfterTheCheckIsRefusedByTheWrite)
{
    if (!adotest::canActAs(User::Root))
        GTEST_SKIP() << "only root can act as another user to plant the link";
    writeFile(work / "mine.png", "mine");
    const fs::path plot = shared / "plot.png";
    bench::checkOutputFile(plot, "the plot");
    ASSERT_EQ(adotest::runAs(User::Plain,
                             [&] {
                                 fs::create_symlink(work / "mine.png", plot);
                                 return std::string("planted");
                             }),
              "planted");
    EXPECT_EQ(failureOf([&] { bench::writeOutputFile(plot, "the plot", "new"); }),
              "cannot write the plot to '" + plot.string() + "': it is a link of another user");
    EXPECT_EQ(testsupport::readWholeFile(work / "mine.png"), "mine");
    EXPECT_EQ(namesInShared(), std::vector<std::string>{"plot.png"});
}

} // namespace
