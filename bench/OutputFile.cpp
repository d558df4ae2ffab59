#include "OutputFile.h"

#include "BenchError.h"

#include "gendb/InterruptCleanup.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace bench {
namespace {

class OutputFailure {
public:
    OutputFailure(const std::filesystem::path& file, const std::string& what) : file_(file), what_(what) {}
    [[noreturn]] void operator()(const std::string& why) const
    {
        throw BenchError("cannot write " + what_ + " to '" + file_.string() + "': " + why);
    }

private:
    const std::filesystem::path& file_;
    const std::string& what_;
};

// The folder of the output file, opened only as a place to name files in, so that the
// checks and the write all see the same folder.
class OutputFolder {
public:
    OutputFolder(const std::filesystem::path& file, const OutputFailure& fail)
    {
        const std::filesystem::path folder = file.parent_path().empty() ? "." : file.parent_path();
        if (::stat(folder.c_str(), &status_) != 0)
            fail(errno == ENOENT ? "there is no folder '" + folder.string() + "'"
                                 : "cannot reach the folder '" + folder.string() + "' (" + std::strerror(errno) + ")");
        if (!S_ISDIR(status_.st_mode))
            fail("'" + folder.string() + "' is not a folder");
        if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0)
            fail("the folder '" + folder.string() + "' cannot be written (" + std::strerror(errno) + ")");
        fd_ = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd_ < 0)
            fail("cannot reach the folder '" + folder.string() + "' (" + std::strerror(errno) + ")");
        ::fstat(fd_, &status_); // the folder opened, which the path may no longer name; else the path's stands
    }
    ~OutputFolder()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    OutputFolder(const OutputFolder&) = delete;
    OutputFolder& operator=(const OutputFolder&) = delete;

    int fd() const { return fd_; }
    const struct stat& status() const { return status_; }

private:
    int fd_ = -1;
    struct stat status_ {};
};

// What is at `name` in `folder`, not followed where it is a link; nothing for a new file.
// Fails unless a new file may replace it.
std::optional<struct stat> replaceableEntry(const OutputFolder& folder, const std::string& name,
                                            const OutputFailure& fail)
{
    struct stat entry {};
    if (::fstatat(folder.fd(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    const uid_t user = ::geteuid();
    if (S_ISDIR(entry.st_mode))
        fail("it is a folder");
    if (S_ISLNK(entry.st_mode)) {
        if (entry.st_uid != user)
            fail("it is a link of another user");
        return entry;
    }
    // A device or a pipe would be replaced by a file, not written.
    if (!S_ISREG(entry.st_mode))
        fail("it is not a regular file (a pipe, socket or device)");
    // In a folder such as /tmp a file may be replaced by its owner, the folder's and root only.
    if ((folder.status().st_mode & S_ISVTX) && entry.st_uid != user && folder.status().st_uid != user && user != 0)
        fail("it belongs to another user, and the folder lets only a file's owner replace it");
    if (::faccessat(folder.fd(), name.c_str(), W_OK, AT_EACCESS) != 0)
        fail(std::string("the file cannot be written (") + std::strerror(errno) + ")");
    return entry;
}

std::string nameOf(const std::filesystem::path& file, const OutputFailure& fail)
{
    const std::string name = file.filename().string();
    if (name.empty() || name == "." || name == "..")
        fail("the path names no file");
    return name;
}

// A new file beside the output, made by this process alone (no link followed, no file
// taken over), and removed unless it is moved onto the output; on an interrupt too.
class TemporaryOutput {
public:
    TemporaryOutput(const std::filesystem::path& file, const OutputFolder& folder, const std::string& name,
                    const OutputFailure& fail)
        : folder_(folder)
    {
        static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::random_device random;
        std::uniform_int_distribution<std::size_t> letter(0, sizeof kLetters - 2);
        // Short of the longest name a folder takes, with room for the marks.
        const std::string stem = "." + name.substr(0, 240) + ".";
        for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
            name_ = stem;
            for (int i = 0; i < 8; ++i)
                name_ += kLetters[letter(random)];
            removeOnInterrupt_.emplace(file.parent_path() / name_);
            fd_ = ::openat(folder.fd(), name_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd_ < 0 && errno != EEXIST)
                break;
        }
        if (fd_ < 0) {
            const int error = errno;
            name_.clear();
            removeOnInterrupt_.reset();
            fail(std::strerror(error));
        }
    }
    ~TemporaryOutput()
    {
        if (fd_ >= 0)
            ::close(fd_);
        if (!name_.empty())
            ::unlinkat(folder_.fd(), name_.c_str(), 0);
    }
    TemporaryOutput(const TemporaryOutput&) = delete;
    TemporaryOutput& operator=(const TemporaryOutput&) = delete;

    // Writes all of `bytes` to disk and closes the file; errno's code where it fails, else 0.
    int write(std::string_view bytes, std::optional<mode_t> mode)
    {
        if (mode && ::fchmod(fd_, *mode) != 0)
            return errno;
        for (std::size_t written = 0; written < bytes.size();) {
            const ssize_t n = ::write(fd_, bytes.data() + written, bytes.size() - written);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return n < 0 ? errno : EIO;
            written += std::size_t(n);
        }
        const int synced = ::fsync(fd_) == 0 ? 0 : errno;
        const int closed = ::close(fd_) == 0 ? 0 : errno;
        fd_ = -1;
        return synced != 0 ? synced : closed;
    }

    // Moves the file onto `name`, replacing what is there, link or file, without following it.
    int moveOnto(const std::string& name)
    {
        if (::renameat(folder_.fd(), name_.c_str(), folder_.fd(), name.c_str()) != 0)
            return errno;
        name_.clear();
        removeOnInterrupt_.reset();
        return 0;
    }

private:
    const OutputFolder& folder_;
    std::string name_;
    int fd_ = -1;
    std::optional<gendb::RemoveOnInterrupt> removeOnInterrupt_;
};

} // namespace

void checkOutputFile(const std::filesystem::path& file, const std::string& what)
{
    const OutputFailure fail(file, what);
    const std::string name = nameOf(file, fail);
    const OutputFolder folder(file, fail);
    replaceableEntry(folder, name, fail);
}

void writeOutputFile(const std::filesystem::path& file, const std::string& what, std::string_view bytes)
{
    const OutputFailure fail(file, what);
    const std::string name = nameOf(file, fail);
    const OutputFolder folder(file, fail);
    const std::optional<struct stat> replaced = replaceableEntry(folder, name, fail);
    std::optional<mode_t> mode;
    if (replaced && S_ISREG(replaced->st_mode))
        mode = replaced->st_mode & 07777;
    TemporaryOutput temporary(file, folder, name, fail);
    if (const int error = temporary.write(bytes, mode))
        fail(std::strerror(error));
    // Whatever another user may have put at the path since, the move replaces it unread.
    if (const int error = temporary.moveOnto(name))
        fail(std::strerror(error));
}

} // namespace bench
