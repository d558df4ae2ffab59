#pragma once
// A file system of 1 MiB of its own at a folder, for one child process: a tmpfs
// mounted in a user and mount namespace of the child's own, so that the test
// needs no root and the machine's file systems are never filled.
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <optional>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

namespace gendbtest {

constexpr std::uint64_t kSmallFileSystemBytes = 1 << 20;

// Runs `body` in a child with the small file system mounted at `folder`; its exit
// code, or nothing where this kernel makes no such namespace for this user.
inline std::optional<int> inSmallFileSystem(const std::filesystem::path& folder, const std::function<int()>& body)
{
    constexpr int kNoNamespace = 125;
    const uid_t uid = ::getuid();
    const gid_t gid = ::getgid();
    const pid_t child = ::fork();
    if (child < 0)
        return std::nullopt;
    if (child == 0) {
        auto write = [](const char* path, const std::string& text) {
            const int fd = ::open(path, O_WRONLY);
            const bool written = fd >= 0 && ::write(fd, text.data(), text.size()) == ssize_t(text.size());
            if (fd >= 0)
                ::close(fd);
            return written;
        };
        const std::string size = "size=" + std::to_string(kSmallFileSystemBytes);
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0 || !write("/proc/self/setgroups", "deny")
            || !write("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")
            || !write("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")
            || ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", folder.c_str(), "tmpfs", 0, size.c_str()) != 0)
            ::_exit(kNoNamespace);
        int code = 1;
        try {
            code = body();
        } catch (...) {
        }
        ::_exit(code);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) == kNoNamespace)
        return std::nullopt;
    return WEXITSTATUS(status);
}

} // namespace gendbtest
