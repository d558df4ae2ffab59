#pragma once
#include "Overwrite.h"

#include <filesystem>

namespace gendb {

// A new, empty file in the folder of `target`, under a hidden name of its own, to be
// filled and then moved onto `target` in one step. Removed if it is never moved, so
// that a failed write leaves neither a partial file nor a changed target behind.
class TemporaryFile {
public:
    explicit TemporaryFile(const std::filesystem::path& target);
    ~TemporaryFile();
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;

    const std::filesystem::path& path() const { return path_; }

    // Flushes the file to disk and renames it to the target. Returns false, leaving
    // both files as they are, when the target exists and `overwrite` is No.
    bool moveOntoTarget(Overwrite overwrite);

private:
    std::filesystem::path target_;
    std::filesystem::path path_;
    int fd_ = -1;
};

} // namespace gendb
