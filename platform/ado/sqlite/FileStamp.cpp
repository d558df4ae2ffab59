#include "FileStamp.h"

#include <chrono>
#include <sys/stat.h>

namespace ado::sqlite {
namespace {

// File systems keep time stamps in steps of up to two seconds (the kernel's
// clock tick on local disks); a change within one step of another leaves the
// stamps as they were.
constexpr std::chrono::seconds kStampGranularity{2};

std::chrono::nanoseconds sinceEpoch(const timespec& time)
{
    return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

bool sameTime(const timespec& a, const timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

std::optional<FileStamp> FileStamp::take(const std::string& path, sqlite3* db)
{
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return std::nullopt;
    FileStamp stamp;
    stamp.device_ = status.st_dev;
    stamp.inode_ = status.st_ino;
    stamp.size_ = status.st_size;
    stamp.modified_ = status.st_mtim;
    stamp.changed_ = status.st_ctim;
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    stamp.tooRecent_ = sinceEpoch(status.st_ctim) + kStampGranularity >= now;
    sqlite3_file* file = nullptr;
    if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) == SQLITE_OK && file && file->pMethods)
        file->pMethods->xRead(file, stamp.header_.data(), int(stamp.header_.size()), 0); // a short file reads as zeros
    return stamp;
}

bool FileStamp::unchanged(const std::optional<FileStamp>& now) const
{
    return !tooRecent_ && sameFile(now) && now->size_ == size_ && sameTime(now->modified_, modified_)
        && sameTime(now->changed_, changed_) && now->header_ == header_;
}

} // namespace ado::sqlite
