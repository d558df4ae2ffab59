/*
 * Waits on one socket with poll() against a deadline fixed at the start, and reports a failed poll
 * as POLLERR, so that the caller has one result to check.
 */
#include "SocketWait.h"

#include <algorithm>
#include <cerrno>
#include <poll.h>

namespace ado {

short waitForSocket(int fd, short events, std::chrono::milliseconds bound)
{
    if (fd < 0)
        return POLLNVAL; // no socket: nothing will ever arrive
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        // Rounded up, so that 0.4 ms left polls for 1 ms; rounded down it would poll for 0 and
        // report the timeout early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd socket{fd, events, 0};
        const int ready = ::poll(&socket, 1, int(std::max<std::chrono::milliseconds::rep>(left.count(), 0)));
        if (ready > 0)
            return socket.revents != 0 ? socket.revents : short(POLLERR);
        if (ready == 0 || errno != EINTR)
            return ready == 0 ? 0 : short(POLLERR);
    }
}

} // namespace ado
