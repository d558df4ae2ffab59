#include "TemporaryFile.h"

#include "GenDbError.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <random>
#include <string>
#include <unistd.h>

namespace gendb {
namespace {

[[noreturn]] void failOn(const std::filesystem::path& target, int error)
{
    throw GenDbError("cannot write '" + target.string() + "': " + std::strerror(error));
}

// Renames only if nothing is at `to`; atomic, so a file that appears meanwhile is not clobbered.
int renameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to)
{
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without that flag: a hard link fails just as atomically on an existing name.
    if (::link(from.c_str(), to.c_str()) != 0)
        return errno;
    ::unlink(from.c_str());
    return 0;
}

} // namespace

TemporaryFile::TemporaryFile(const std::filesystem::path& target) : target_(target)
{
    std::random_device device;
    const std::string stem = "." + target.filename().string() + ".";
    for (int attempt = 0; attempt < 100; ++attempt) {
        path_ = target.parent_path() / (stem + std::to_string(device() % 1'000'000'000u) + ".tmp");
        fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd_ >= 0)
            return;
        if (errno != EEXIST)
            failOn(target_, errno);
    }
    failOn(target_, EEXIST);
}

TemporaryFile::~TemporaryFile()
{
    if (fd_ >= 0)
        ::close(fd_);
    if (!path_.empty())
        ::unlink(path_.c_str());
}

bool TemporaryFile::moveOntoTarget(Overwrite overwrite)
{
    if (::fsync(fd_) != 0)
        failOn(target_, errno);
    int error = 0;
    if (overwrite == Overwrite::Yes)
        error = std::rename(path_.c_str(), target_.c_str()) == 0 ? 0 : errno;
    else
        error = renameNoReplace(path_, target_);
    if (error == EEXIST)
        return false;
    if (error != 0)
        failOn(target_, error);
    ::close(fd_);
    fd_ = -1;
    path_.clear();
    return true;
}

} // namespace gendb
