/*
 * Ties a query or command to at most one connection, leaving the old one before joining the new
 * and leaving the last on destruction.
 */
#include "ConnectionClient.h"

#include "ADOConnection.h"

#include "dataset/DatabaseError.h"

#include <string>

namespace ado {

ConnectionClient::~ConnectionClient()
{
    // The derived part is already gone here, so a derived class must release its result in its own
    // destructor.
    if (connection_)
        connection_->detach(*this);
}

void ConnectionClient::SetConnection(TADOConnection* connection)
{
    if (connection == connection_)
        return;
    connectionClosing();
    if (connection_) {
        TADOConnection* previous = connection_;
        connection_ = nullptr;
        previous->detach(*this);
        // Without this client, the old connection may now have no reason to stay open.
        previous->releaseIfUnused();
    }
    connection_ = connection;
    if (connection_)
        connection_->attach(*this);
}

ProviderSession& ConnectionClient::session(std::string_view name)
{
    if (!connection_)
        throw ds::EDatabaseError(ds::namedErrorText(name, "No connection is set"));
    return connection_->session();
}

void ConnectionClient::resultReleased()
{
    if (connection_)
        connection_->releaseIfUnused();
}

} // namespace ado
