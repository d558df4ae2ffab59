/*
 * Opens and closes one provider session for the queries and commands attached to it. The given
 * string is kept twice: sealed, to open from each time, and readable, which may lose its password
 * after an open. Clients reach the session through session(), which opens on demand, and report a
 * released result through releaseIfUnused(), which may close it again.
 */
#include "ADOConnection.h"

#include "OleException.h"

#include "core/AsciiCase.h"

#include <algorithm>

namespace ado {
namespace {

// A missing or empty setting counts as False, and any word but the four known ones throws. The
// error goes through messageAbout, so a value that stands after a password is not shown.
bool persistsSecurityInfo(const ado::ConnectionString& settings)
{
    const std::string value = settings.value("Persist Security Info").value_or("False");
    if (core::sameTextAscii(value, "True") || core::sameTextAscii(value, "Yes"))
        return true;
    if (core::sameTextAscii(value, "False") || core::sameTextAscii(value, "No") || value.empty())
        return false;
    throw EOleException(ErrorKind::Setting,
                        settings.messageAbout("Persist Security Info",
                                              "The connection string's Persist Security Info is '" + value
                                                  + "'; it must be True or False."));
}

} // namespace

TADOConnection::TADOConnection(core::TComponent* owner)
    : core::TComponent(owner), registry_(&ProviderRegistry::builtIn())
{
}

TADOConnection::~TADOConnection()
{
    Close();
    wipe(connectionString_);
    // Clients may outlive the connection, so none may keep a pointer to it.
    for (ConnectionClient* client : clients_)
        client->connection_ = nullptr;
}

void TADOConnection::SetConnectionString(std::string text)
{
    if (Connected())
        throw EOleException(ErrorKind::Setting,
                            "The connection string cannot be changed while the connection is open.");
    openingString_ = SealedText(text);
    wipe(connectionString_);
    connectionString_ = std::move(text);
    wipe(text);
}

void TADOConnection::Open()
{
    if (session_)
        return;
    const auto settings = ado::ConnectionString::parse(openingString_.open().text());
    // Read before the provider opens anything, so a bad value leaves the connection closed.
    const bool keepPassword = persistsSecurityInfo(settings);
    Provider& provider = registry_->find(settings.value("Provider").value_or(""));
    session_ = provider.open(settings);
    // Fewer settings means a password was dropped; otherwise the string stays exactly as the
    // caller wrote it.
    if (!keepPassword && settings.withoutPassword().settings().size() != settings.settings().size()) {
        wipe(connectionString_);
        connectionString_ = settings.withoutPassword().text();
    }
}

void TADOConnection::Close()
{
    if (!session_)
        return;
    // A client may detach itself while closing, so go through a copy.
    const std::vector<ConnectionClient*> clients = clients_;
    for (ConnectionClient* client : clients)
        client->connectionClosing();
    // Last, because the clients' cursors read through the session.
    session_.reset();
}

ProviderSession& TADOConnection::session()
{
    Open();
    return *session_;
}

void TADOConnection::attach(ConnectionClient& client)
{
    // Binding twice must not list a client twice, or Close would notify it twice.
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
