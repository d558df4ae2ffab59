/*
 * Closes a connection after a poll with zero timeout: a socket that is not writable at once is
 * shut down first, so mysql_close cannot block on it.
 */
#include "Handles.h"

#include <poll.h>
#include <sys/socket.h>

namespace ado::mariadb {

void closeWithoutWaiting(MYSQL* mysql) noexcept
{
    if (!mysql)
        return;
    const my_socket socket = mysql_get_socket(mysql);
    if (socket != MARIADB_INVALID_SOCKET) {
        pollfd writable{socket, POLLOUT, 0};
        if (::poll(&writable, 1, 0) != 1 || (writable.revents & (POLLERR | POLLHUP | POLLNVAL)))
            ::shutdown(socket, SHUT_RDWR);
    }
    mysql_close(mysql);
}

} // namespace ado::mariadb
