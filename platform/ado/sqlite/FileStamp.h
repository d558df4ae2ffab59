#pragma once
#include <array>
#include <ctime>
#include <optional>
#include <sqlite3.h>
#include <string>
#include <sys/types.h>

namespace ado::sqlite {

// What the file system and the file's first bytes say about a database file at
// one moment, so that a file changed since then by anyone (replaced by another
// file, or overwritten in place as a copied backup does) is noticed cheaply.
// SQLite itself compares only the header's change counter and page count, which
// two files made the same way can share; the change time cannot be set by any
// program, so it tells them apart, and a stamp taken within the time stamps'
// granularity of the last change is not trusted at all.
class FileStamp {
public:
    // The file at `path` now; its header is read through `db`'s own handle of
    // the open file, since a descriptor of our own, once closed, would drop the
    // locks SQLite holds on it. Nothing when the path names no file.
    static std::optional<FileStamp> take(const std::string& path, sqlite3* db);

    // Whether `now` is the same file (device and inode), perhaps with other contents.
    bool sameFile(const std::optional<FileStamp>& now) const
    {
        return now && now->device_ == device_ && now->inode_ == inode_;
    }
    // Whether `now` is the same file, unchanged since this stamp.
    bool unchanged(const std::optional<FileStamp>& now) const;

private:
    dev_t device_ = 0;
    ino_t inode_ = 0;
    off_t size_ = 0;
    timespec modified_{};
    timespec changed_{};
    std::array<unsigned char, 100> header_{};
    bool tooRecent_ = false; // changed so shortly before the stamp that a later change might not show
};

} // namespace ado::sqlite
