#pragma once
#include "ConnectionClient.h"
#include "Provider.h"
#include "SealedText.h"

#include "core/Component.h"

#include <memory>
#include <string>
#include <vector>

namespace ado {

// A connection to one database, made through the provider that the connection
// string names. Closed until Open() or the first query or command that needs it;
// a failed Open leaves it closed and the next one tries again. Unless the string
// says "Persist Security Info=True", its password (Password, or ODBC's PWD), and
// every setting after it, is dropped from ConnectionString() once the connection has
// opened; the connection keeps the string it was given to itself, sealed (SealedText),
// to open again with, and wipes every copy of its own that held the password.
// One thread only: the connection, its session and its clients are used from the
// thread that made them; a provider's own reader threads never touch them.
class TADOConnection : public core::TComponent {
public:
    explicit TADOConnection(core::TComponent* owner = nullptr);
    ~TADOConnection() override;

    const std::string& ConnectionString() const { return connectionString_; }
    // Throws EOleException while the connection is open.
    void SetConnectionString(std::string text);
    // Never prompts: there is no login dialog; kept as a setting only.
    bool LoginPrompt() const { return loginPrompt_; }
    void SetLoginPrompt(bool prompt) { loginPrompt_ = prompt; }
    // When false, the connection closes as soon as no query holds a result.
    bool KeepConnection() const { return keepConnection_; }
    void SetKeepConnection(bool keep) { keepConnection_ = keep; }

    bool Connected() const { return session_ != nullptr; }
    void Open();
    // Closes every query's result first, then the database.
    void Close();

    // The open session, opening the connection on first need.
    ProviderSession& session();

    // Where provider names are looked up; ProviderRegistry::builtIn() unless set.
    void SetProviderRegistry(ProviderRegistry& registry) { registry_ = &registry; }

private:
    friend class ConnectionClient;
    void attach(ConnectionClient& client);
    void detach(ConnectionClient& client);
    void releaseIfUnused();

    std::string connectionString_;
    SealedText openingString_; // as set, with any password
    bool loginPrompt_ = true;
    bool keepConnection_ = true;
    ProviderRegistry* registry_;
    std::unique_ptr<ProviderSession> session_;
    std::vector<ConnectionClient*> clients_;
};

} // namespace ado
