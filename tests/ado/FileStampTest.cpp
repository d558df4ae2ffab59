// A file's stamp is trusted only once its last change is older than the time
// stamps' two seconds, and it tells a file replaced at the path from the same one.
#include "TestDatabase.h"

#include "ado/sqlite/FileStamp.h"

#include <chrono>
#include <sys/stat.h>
#include <thread>

namespace {

namespace fs = std::filesystem;
using ado::sqlite::FileStamp;
using namespace std::chrono_literals;

class FileStampTest : public adotest::DatabaseTest {
protected:
    FileStampTest() { createDatabase("create table t(a);"); }

    // Until `age` has passed since the file's last change.
    void waitUntilChangedAgo(std::chrono::milliseconds age)
    {
        struct stat status {};
        ASSERT_EQ(::stat(file().c_str(), &status), 0);
        const auto changed = std::chrono::seconds(status.st_ctim.tv_sec) + std::chrono::nanoseconds(status.st_ctim.tv_nsec);
        while (std::chrono::system_clock::now().time_since_epoch() < changed + age)
            std::this_thread::sleep_for(10ms);
    }
    std::optional<FileStamp> stamp() { return FileStamp::take(file().string(), db.handle()); }

    adotest::DirectConnection db{file()};
};

TEST_F(FileStampTest, IsNotTrustedWithinTwoSecondsOfTheFilesLastChange)
{
    waitUntilChangedAgo(1300ms);
    const std::optional<FileStamp> early = stamp();
    ASSERT_TRUE(early);
    EXPECT_FALSE(early->unchanged(stamp())) << "trusted 1.3 s after a change";
    EXPECT_TRUE(early->sameFile(stamp()));

    waitUntilChangedAgo(2100ms);
    const std::optional<FileStamp> late = stamp();
    ASSERT_TRUE(late);
    EXPECT_TRUE(late->unchanged(stamp()));
    EXPECT_FALSE(late->unchanged(std::nullopt));
}

TEST_F(FileStampTest, AnotherFileAtThePathIsNotTheSameFile)
{
    waitUntilChangedAgo(2100ms);
    const std::optional<FileStamp> before = stamp();
    ASSERT_TRUE(before);
    const fs::path other = folder.path() / "other.mdb";
    fs::copy_file(file(), other);
    fs::rename(other, file());
    const std::optional<FileStamp> after = FileStamp::take(file().string(), db.handle());
    EXPECT_FALSE(before->sameFile(after));
    EXPECT_FALSE(before->unchanged(after));
    EXPECT_FALSE(before->sameFile(std::nullopt));
    fs::remove(file());
    EXPECT_FALSE(FileStamp::take(file().string(), db.handle()));
}

} // namespace
