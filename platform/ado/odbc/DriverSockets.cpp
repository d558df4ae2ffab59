/*
 * Finds a driver's sockets by comparing the process's open descriptors before and after a connect,
 * then watches them or cuts them off. openNow must be called before the driver connects and
 * openedSince after it. Each socket is kept as descriptor and inode, and both are checked again at
 * each use, because the driver may close its sockets at any time.
 */
#include "DriverSockets.h"

#include <dirent.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>

#include <cstdlib>

namespace ado::odbc {
namespace {

template <typename Visit> void forEachOpenSocket(Visit&& visit)
{
    DIR* folder = ::opendir("/proc/self/fd");
    if (!folder)
        return;
    const int own = ::dirfd(folder);
    while (const dirent* entry = ::readdir(folder)) {
        char* end = nullptr;
        const long fd = std::strtol(entry->d_name, &end, 10);
        struct stat status {};
        if (*end != '\0' || end == entry->d_name || fd == own || ::fstat(int(fd), &status) != 0
            || !S_ISSOCK(status.st_mode))
            continue;
        visit(int(fd), status.st_ino);
    }
    ::closedir(folder);
}

// A descriptor number is reused once closed; the inode tells the driver's socket from a later one
// under the same number.
bool isSocket(int fd, ino_t inode)
{
    struct stat status {};
    return ::fstat(fd, &status) == 0 && S_ISSOCK(status.st_mode) && status.st_ino == inode;
}

} // namespace

std::set<ino_t> DriverSockets::openNow()
{
    std::set<ino_t> inodes;
    forEachOpenSocket([&](int, ino_t inode) { inodes.insert(inode); });
    return inodes;
}

DriverSockets DriverSockets::openedSince(const std::set<ino_t>& before)
{
    DriverSockets sockets;
    forEachOpenSocket([&](int fd, ino_t inode) {
        if (!before.count(inode))
            sockets.sockets_.push_back({fd, inode});
    });
    return sockets;
}

std::vector<int> DriverSockets::liveDescriptors() const
{
    std::vector<int> descriptors;
    for (const Socket& socket : sockets_)
        if (isSocket(socket.fd, socket.inode))
            descriptors.push_back(socket.fd);
    return descriptors;
}

void DriverSockets::shutDown() const
{
    // Shut down but not closed: the descriptor still belongs to the driver, which closes it
    // itself.
    for (int fd : liveDescriptors())
        ::shutdown(fd, SHUT_RDWR);
}

bool DriverSockets::closedByPeer(bool idle) const
{
    // Between statements a server sends nothing unasked but its farewell before it
    // closes: a byte to read counts as closed too, as it will be a moment later.
    for (int fd : liveDescriptors()) {
        // The zero timeout below makes poll return at once. POLLHUP and POLLERR are reported
        // without being requested.
        pollfd socket{fd, short(POLLRDHUP | (idle ? POLLIN : 0)), 0};
        if (::poll(&socket, 1, 0) > 0 && (socket.revents & (POLLIN | POLLRDHUP | POLLHUP | POLLERR)))
            return true;
    }
    return false;
}

} // namespace ado::odbc
