#pragma once
#include "ConnectParameters.h"
#include "ErrorMessage.h"
#include "Handles.h"

#include <string>
#include <string_view>

namespace ado::postgres {

class Cursor;

// One connection to a PostgreSQL server, and the place where its failures
// become EOleException with a message naming the database. A connection the
// server has ended or lost is opened again before the next statement.
class ServerConnection {
public:
    // Connects at once; throws when the server cannot be reached or refuses.
    explicit ServerConnection(ConnectParameters parameters);

    PGconn* handle() const { return connection_.get(); }
    // "host:port/database", as the connection was made.
    const std::string& database() const { return database_; }

    // Makes the connection ready to send a statement: has a cursor whose rows
    // are still arriving read them ahead, and reconnects when the connection
    // was lost (throwing when that fails).
    void readyForStatement();

    // The cursor whose rows the server is sending; at most one at a time.
    void streamingStarted(Cursor& cursor) { streaming_ = &cursor; }
    void streamingEnded() { streaming_ = nullptr; }

    // Throws the EOleException for the failed `result` (null when libpq made
    // none) of `request` running `sql`.
    [[noreturn]] void fail(const PGresult* result, Request request, const std::string& sql) const;

private:
    void connect(bool again);
    bool lostWhileIdle() const;
    [[noreturn]] void failToConnect() const;
    void describe();

    ConnectParameters parameters_;
    ConnectionHandle connection_;
    std::string database_;
    Cursor* streaming_ = nullptr;
};

} // namespace ado::postgres
