/*
 * Moves the calling thread into a new network namespace and switches its loopback by the
 * interface's up flag. A descriptor of the first namespace is kept for the way back; setns moves
 * only the calling thread, so the object must be destroyed on the thread that entered.
 */
#include "IsolatedNetwork.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <stdexcept>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace pgtest {

std::unique_ptr<IsolatedNetwork> IsolatedNetwork::enter(std::string& why)
{
    const int first = ::open("/proc/thread-self/ns/net", O_RDONLY | O_CLOEXEC);
    if (first < 0) {
        why = std::string("the thread's network namespace cannot be opened: ") + std::strerror(errno);
        return nullptr;
    }
    if (::unshare(CLONE_NEWNET) != 0) {
        // Read before the close, which may change errno.
        why = std::string("no network namespace of the test's own: ") + std::strerror(errno);
        ::close(first);
        return nullptr;
    }
    // Owned before the loopback is switched: if that throws, the destructor takes the thread back.
    std::unique_ptr<IsolatedNetwork> network(new IsolatedNetwork(first));
    setLoopbackUp(true);
    return network;
}

IsolatedNetwork::~IsolatedNetwork()
{
    (void)::setns(firstNamespace_, CLONE_NEWNET);
    ::close(firstNamespace_);
}

void IsolatedNetwork::setLoopbackUp(bool up)
{
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool done = fd >= 0 && ::ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    if (done) {
        // Changes only the up bit and keeps the flags just read.
        request.ifr_flags = short(up ? request.ifr_flags | IFF_UP : request.ifr_flags & ~IFF_UP);
        done = ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    }
    if (fd >= 0)
        ::close(fd);
    if (!done)
        throw std::runtime_error("the isolated loopback cannot be switched");
}

} // namespace pgtest
