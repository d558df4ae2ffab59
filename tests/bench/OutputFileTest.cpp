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

constexpr uid_t kRoot = 0;
constexpr uid_t kNobody = 65534;

enum class Refusal { None, Link, File };

// An entry at the path and its folder, of root or of nobody, and who writes there.
struct OwnersCase {
    std::string name;
    bool link; // to a file of root's; else a file anyone may write
    uid_t entryOwner;
    uid_t folderOwner;
    bool sticky; // the folder lets only a file's owner, the folder's and root replace it
    User writer;
    Refusal refusal;
};

class OutputFileOwnersTest : public OutputFileTest, public ::testing::WithParamInterface<OwnersCase> {};

// The check before measuring and the write say the same, and a refused entry is left as it was.
TEST_P(OutputFileOwnersTest, CheckAndWriteAgreeOnWhoMayReplaceWhat)
{
    if (!adotest::canActAs(User::Root))
        GTEST_SKIP() << "only root can hand an entry to another user and act as a plain user";
    const OwnersCase& c = GetParam();
    const fs::path folder = work / "folder";
    fs::create_directory(folder);
    fs::permissions(folder, fs::perms::all | (c.sticky ? fs::perms::sticky_bit : fs::perms::none));
    ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
    writeFile(work / "mine.png", "mine");
    const fs::path plot = folder / "plot.png";
    if (c.link) {
        fs::create_symlink(work / "mine.png", plot);
    } else {
        writeFile(plot, "theirs");
        ASSERT_EQ(::chmod(plot.c_str(), 0666), 0);
    }
    ASSERT_EQ(::lchown(plot.c_str(), c.entryOwner, c.entryOwner), 0);

    const std::string check
        = adotest::runAs(c.writer, [&] { return failureOf([&] { bench::checkOutputFile(plot, "the plot"); }); });
    const std::string write
        = adotest::runAs(c.writer, [&] { return failureOf([&] { bench::writeOutputFile(plot, "the plot", "new"); }); });

    const std::string refused = "cannot write the plot to '" + plot.string() + "': ";
    const std::string expected = c.refusal == Refusal::Link ? refused + "it is a link of another user"
        : c.refusal == Refusal::File
        ? refused + "it belongs to another user, and the folder lets only a file's owner replace it"
        : "";
    EXPECT_EQ(check, expected);
    EXPECT_EQ(write, expected);
    EXPECT_EQ(fs::is_symlink(plot), c.link && c.refusal != Refusal::None);
    EXPECT_EQ(testsupport::readWholeFile(plot), c.refusal == Refusal::None ? "new" : c.link ? "mine" : "theirs");
    EXPECT_EQ(testsupport::readWholeFile(work / "mine.png"), "mine");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), {}), 1) << "no file is left beside it";
}

INSTANTIATE_TEST_SUITE_P(
    Owners, OutputFileOwnersTest,
    ::testing::Values(OwnersCase{"root at nobodys link", true, kNobody, kRoot, true, User::Root, Refusal::Link},
                      OwnersCase{"nobody at roots link", true, kRoot, kRoot, true, User::Plain, Refusal::Link},
                      OwnersCase{"nobody at its own link", true, kNobody, kRoot, true, User::Plain, Refusal::None},
                      OwnersCase{"root at nobodys file in nobodys shared folder", false, kNobody, kNobody, true,
                                 User::Root, Refusal::None},
                      OwnersCase{"nobody at roots file in roots shared folder", false, kRoot, kRoot, true, User::Plain,
                                 Refusal::File},
                      OwnersCase{"nobody at its own file in roots shared folder", false, kNobody, kRoot, true,
                                 User::Plain, Refusal::None},
                      OwnersCase{"nobody at roots file in its own shared folder", false, kRoot, kNobody, true,
                                 User::Plain, Refusal::None},
                      OwnersCase{"nobody at roots file in a folder not shared", false, kRoot, kRoot, false, User::Plain,
                                 Refusal::None}),
    [](const auto& info) { return testsupport::caseName(info.index, info.param.name); });

// Another user's link that appears between the check before measuring and the write is
// refused all the same.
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
