#pragma once
#include "InterruptCleanup.h"
#include "Overwrite.h"

#include <filesystem>
#include <memory>

namespace gendb {

// A new, empty file `.NAME.PID.tmp` in the folder of `target` (NAME its file name, PID
// this process's id), to be filled and then moved onto `target` in one step. Removed
// if it is never moved, or on an interrupt where installInterruptCleanup() was called,
// so that a failed write leaves neither a partial file nor a changed target behind.
// Such a file left by a writer that was killed (no process has its id any more) is
// removed first. One process writes one target at a time.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::filesystem::path& target);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Flushes the file to disk, renames it to the target and flushes the folder, so that
    // the new name survives a crash too. Returns false, leaving both files as they are,
    // when the target exists and `overwrite` is No.
    bool moveOntoTarget(Overwrite overwrite);

private:
    std::filesystem::path target_;
    std::filesystem::path path_;
    std::unique_ptr<RemoveOnInterrupt> removeOnInterrupt_;
    int fd_ = -1;
};

} // namespace gendb
