#include "TestDatabase.h"

#include "ado/ADOCommand.h"
#include "ado/ADOQuery.h"
#include "gendb/ItemDatabase.h"

#include <array>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;

const char* const kNameFill
    = "update bas_item_master set item_5=item_name,item_6=item_name,item_7=item_name,item_8=item_name";
const char* const kNames = "select group_concat(item_name, '|') from bas_item_master";

// A file overwritten in place (a backup copied over it: the same inode) is
// opened afresh by the next action, even when its header is the same as the
// old file's, as it is for two files the generator made: neither a load nor
// the name fill may use a page of the old file.
class OverwrittenFileTest : public adotest::DatabaseTest {
protected:
    OverwrittenFileTest()
    {
        query.SetConnection(&connection);
        command.SetConnection(&connection);
        gendb::generateItemDatabase(file(), 1000, 1);
        gendb::generateItemDatabase(backup(), 1000, 2);
    }

    fs::path backup() const { return folder.path() / "backup.mdb"; }
    std::string loadedNames()
    {
        query.Close();
        query.SQL().Clear();
        query.SQL().Add(kNames);
        query.Open();
        std::string names = query.Fields(0).AsString();
        query.Close();
        return names;
    }
    std::string storedNames(const fs::path& of) { return adotest::DirectConnection(of).scalar(kNames); }
    void fill()
    {
        command.SetCommandText(kNameFill);
        command.Execute();
    }
    static struct stat statusOf(const fs::path& of)
    {
        struct stat status {};
        ::stat(of.c_str(), &status);
        return status;
    }
    static std::array<char, 100> headerOf(const fs::path& of)
    {
        std::array<char, 100> header{};
        std::ifstream(of, std::ios::binary).read(header.data(), header.size());
        return header;
    }
    // Copies the backup over the file in place, as `cp` does; with `sameTimes` the
    // file keeps its modification time too, so that only its change time differs.
    void overwriteWithBackup(bool sameTimes)
    {
        const struct stat before = statusOf(file());
        fs::copy_file(backup(), file(), fs::copy_options::overwrite_existing);
        if (sameTimes) {
            const timespec times[2] = {before.st_atim, before.st_mtim};
            ASSERT_EQ(::utimensat(AT_FDCWD, file().c_str(), times, 0), 0);
        }
        const struct stat after = statusOf(file());
        ASSERT_EQ(after.st_ino, before.st_ino) << "not overwritten in place";
        ASSERT_EQ(after.st_size, before.st_size);
    }
    // Until the file's last change is older than any time stamp's granularity,
    // so that only a change made after this can show.
    void letTheLastChangeAge()
    {
        const auto changed = std::chrono::seconds(statusOf(file()).st_ctim.tv_sec + 3);
        while (std::chrono::system_clock::now().time_since_epoch() < changed)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    ado::TADOQuery query;
    ado::TADOCommand command;
};

TEST_F(OverwrittenFileTest, TwoGeneratedFilesShareSizeAndHeader)
{
    // What makes the case: SQLite's own check (the header's change counter) cannot tell them apart.
    EXPECT_EQ(statusOf(file()).st_size, statusOf(backup()).st_size);
    EXPECT_EQ(headerOf(file()), headerOf(backup()));
    EXPECT_NE(storedNames(file()), storedNames(backup()));
}

struct OverwriteCase {
    const char* name;
    bool aged; // the tool last used the file well after its last change
    bool sameTimes;
};

class FileOverwrittenInPlace : public OverwrittenFileTest, public ::testing::WithParamInterface<OverwriteCase> {};

TEST_P(FileOverwrittenInPlace, IsReadAfresh)
{
    if (GetParam().aged)
        letTheLastChangeAge();
    const std::string oldNames = storedNames(file());
    ASSERT_EQ(loadedNames(), oldNames);
    overwriteWithBackup(GetParam().sameTimes);
    EXPECT_EQ(loadedNames(), storedNames(backup()));
}

TEST_P(FileOverwrittenInPlace, IsWrittenWithNoPageOfTheOldFile)
{
    if (GetParam().aged)
        letTheLastChangeAge();
    ASSERT_EQ(loadedNames(), storedNames(file()));
    overwriteWithBackup(GetParam().sameTimes);
    fill();

    const fs::path expected = folder.path() / "expected.mdb";
    fs::copy_file(backup(), expected);
    adotest::DirectConnection(expected).exec(kNameFill);
    const char* const kRows = "select group_concat(item_no || item_name || item_5 || item_6 || item_7 || item_8 ||"
                              " item_1, '|') from bas_item_master";
    adotest::DirectConnection written(file());
    EXPECT_EQ(written.scalar("pragma integrity_check"), "ok");
    EXPECT_EQ(written.scalar(kRows), adotest::DirectConnection(expected).scalar(kRows));
}

INSTANTIATE_TEST_SUITE_P(Cases, FileOverwrittenInPlace,
                         ::testing::Values(OverwriteCase{"RightAfterTheToolUsedIt", false, false},
                                           OverwriteCase{"LongAfterItsLastChange", true, false},
                                           OverwriteCase{"KeepingItsModificationTime", true, true}),
                         [](const ::testing::TestParamInfo<OverwriteCase>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
