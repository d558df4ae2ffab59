#include "TemporaryFile.h"

#include "GenDbError.h"

#include <cerrno>
#include <charconv>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <string_view>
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

std::filesystem::path folderOf(const std::filesystem::path& target)
{
    return target.parent_path().empty() ? std::filesystem::path(".") : target.parent_path();
}

// The writer's process id in `name` when it is "<stem>PID.tmp".
bool writerOf(std::string_view name, std::string_view stem, pid_t& pid)
{
    constexpr std::string_view kSuffix = ".tmp";
    if (name.size() <= stem.size() + kSuffix.size() || !name.starts_with(stem) || !name.ends_with(kSuffix))
        return false;
    const std::string_view digits = name.substr(stem.size(), name.size() - stem.size() - kSuffix.size());
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    return error == std::errc() && end == digits.data() + digits.size() && pid > 0;
}

// Our own id counts as gone: this process writes one target at a time, so a file with it is a
// leftover of an earlier process that had the same id.
bool writerGone(pid_t pid)
{
    return pid == ::getpid() || (::kill(pid, 0) != 0 && errno == ESRCH);
}

void removeLeftoversOfKilledWriters(const std::filesystem::path& target, const std::string& stem)
{
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folderOf(target), error)) {
        pid_t pid = 0;
        if (writerOf(entry.path().filename().native(), stem, pid) && writerGone(pid))
            ::unlink(entry.path().c_str());
    }
}

// Makes the folder's new entry durable, so that a crash after the rename cannot lose the
// file the user was told is written. File systems that cannot sync a folder say EINVAL.
void syncFolderOf(const std::filesystem::path& target)
{
    const std::filesystem::path folder = folderOf(target);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    const int error = fd < 0 ? errno : ::fsync(fd) == 0 ? 0 : errno;
    if (fd >= 0)
        ::close(fd);
    if (error != 0 && error != EINVAL)
        throw GenDbError("'" + target.string() + "' is written, but its folder '" + folder.string()
                         + "' cannot be flushed to disk, so a crash may still lose it: " + std::strerror(error));
}

} // namespace

TemporaryFile::TemporaryFile(const std::filesystem::path& target) : target_(target)
{
    const std::string stem = std::string(".").append(target.filename().string()).append(".");
    removeLeftoversOfKilledWriters(target, stem);
    path_ = target.parent_path() / (stem + std::to_string(::getpid()) + ".tmp");
    // Registered before it exists, so that no moment is left in which an interrupt would keep it.
    removeOnInterrupt_ = std::make_unique<RemoveOnInterrupt>(path_);
    fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd_ < 0) {
        const int error = errno;
        path_.clear();
        failOn(target_, error);
    }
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
    removeOnInterrupt_.reset();
    syncFolderOf(target_);
    return true;
}

} // namespace gendb
