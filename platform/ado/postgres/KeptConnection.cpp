/*
 * Passes one idle connection from a finished read to the next; the mutex guards only the slot, so
 * no network work happens while it is held.
 */
#include "KeptConnection.h"

namespace ado::postgres {

std::unique_ptr<ServerConnection> KeptConnection::take()
{
    std::unique_ptr<ServerConnection> connection;
    {
        const std::lock_guard lock(mutex_);
        connection = std::move(kept_);
    }
    // The slot is already empty here, so a connection that fails to reconnect is dropped.
    if (connection)
        connection->readyForStatement();
    return connection;
}

void KeptConnection::give(std::unique_ptr<ServerConnection> connection) noexcept
{
    if (!connection || !connection->handle() || PQtransactionStatus(connection->handle()) != PQTRANS_IDLE)
        return;
    std::unique_ptr<ServerConnection> closed; // closed outside the lock
    const std::lock_guard lock(mutex_);
    if (kept_)
        closed = std::move(connection);
    else
        kept_ = std::move(connection);
}

} // namespace ado::postgres
