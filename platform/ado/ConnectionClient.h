#pragma once
#include <string_view>

namespace ado {

class ProviderSession;
class TADOConnection;

// A query or command bound to a connection. The connection closes its clients'
// results before it closes, and forgets them when it is destroyed, so that no
// client is left holding a result of a closed database.
class ConnectionClient {
public:
    TADOConnection* Connection() const { return connection_; }
    // Binding another connection first closes any result of the current one.
    void SetConnection(TADOConnection* connection);

protected:
    ConnectionClient() = default;
    ~ConnectionClient();
    ConnectionClient(const ConnectionClient&) = delete;
    ConnectionClient& operator=(const ConnectionClient&) = delete;

    // The connection's open session, opening the connection when needed. Throws
    // "<name>: No connection is set" (the prefix only when named) without one.
    ProviderSession& session(std::string_view name);
    // Called after a result is released; lets a connection that need not be kept close.
    void resultReleased();

    // The connection is about to close: release any result read from it.
    virtual void connectionClosing() {}
    virtual bool holdsResult() const { return false; }

private:
    friend class TADOConnection;
    TADOConnection* connection_ = nullptr;
};

} // namespace ado
