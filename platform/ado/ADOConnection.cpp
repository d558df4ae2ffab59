#include "ADOConnection.h"

#include "OleException.h"

#include <algorithm>

namespace ado {

TADOConnection::TADOConnection(core::TComponent* owner)
    : core::TComponent(owner), registry_(&ProviderRegistry::builtIn())
{
}

TADOConnection::~TADOConnection()
{
    Close();
    for (ConnectionClient* client : clients_)
        client->connection_ = nullptr;
}

void TADOConnection::SetConnectionString(std::string text)
{
    if (Connected())
        throw EOleException("The connection string cannot be changed while the connection is open.");
    connectionString_ = std::move(text);
}

void TADOConnection::Open()
{
    if (session_)
        return;
    const auto settings = ado::ConnectionString::parse(connectionString_);
    Provider& provider = registry_->find(settings.value("Provider").value_or(""));
    session_ = provider.open(settings);
}

void TADOConnection::Close()
{
    if (!session_)
        return;
    // A client may detach itself while closing, so go through a copy.
    const std::vector<ConnectionClient*> clients = clients_;
    for (ConnectionClient* client : clients)
        client->connectionClosing();
    session_.reset();
}

ProviderSession& TADOConnection::session()
{
    Open();
    return *session_;
}

void TADOConnection::attach(ConnectionClient& client)
{
    if (std::find(clients_.begin(), clients_.end(), &client) == clients_.end())
        clients_.push_back(&client);
}

void TADOConnection::detach(ConnectionClient& client)
{
    clients_.erase(std::remove(clients_.begin(), clients_.end(), &client), clients_.end());
}

void TADOConnection::releaseIfUnused()
{
    if (keepConnection_)
        return;
    for (const ConnectionClient* client : clients_)
        if (client->holdsResult())
            return;
    Close();
}

} // namespace ado
