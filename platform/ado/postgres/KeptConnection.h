#pragma once
#include "ServerConnection.h"

#include <memory>
#include <mutex>

namespace ado::postgres {

// One reader's connection kept from a read in parts for the session's next one,
// whose first reader then starts without connecting: a connection and its
// password exchange cost more than the read of a small table. It holds one of
// the server's connections while the session is open, idle, outside any
// transaction. Readers on several threads may give theirs at once; one is kept.
class KeptConnection {
public:
    // The kept connection, ready for a statement (connected again if the server
    // ended it meanwhile), or null when none is kept. Throws when connecting again fails.
    std::unique_ptr<ServerConnection> take();
    // Keeps `connection` if none is kept yet and it is idle outside a transaction; else closes it.
    void give(std::unique_ptr<ServerConnection> connection) noexcept;

private:
    std::mutex mutex_;
    std::unique_ptr<ServerConnection> kept_;
};

} // namespace ado::postgres
