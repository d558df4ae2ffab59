#pragma once
// PostgreSQL servers for the tests, run by pg-server.sh: the one the test run's
// fixture started, and private ones for tests that stop their server.
#include "TempFolder.h"

#include <filesystem>
#include <string>

namespace pgtest {

// A server listening only on a socket in its folder, with the superuser
// "itemload" whose password is in the folder's file "password".
class Server {
public:
    explicit Server(std::filesystem::path folder) : folder_(std::move(folder)) {}
    virtual ~Server() = default;

    const std::filesystem::path& folder() const { return folder_; }
    std::string password() const;
    // The provider's connection string for `database` on this server.
    std::string connectionString(const std::string& database) const;

protected:
    std::filesystem::path folder_;
};

// The server of this test run, started by the CTest fixture.
const Server& sharedServer();

// Where a private server listens: on its socket alone, or also on TCP at 127.0.0.1 port
// 5432, for a test in a network namespace of its own (IsolatedNetwork.h).
enum class Listen { SocketOnly, LoopbackTcp };

// A server of one test's own, made and started here, stopped and removed with the object.
class PrivateServer : public Server {
public:
    explicit PrivateServer(Listen listen = Listen::SocketOnly);
    ~PrivateServer() override;

    // "immediate" stops the server as a crash would, without a shutdown checkpoint.
    void stop(const std::string& mode = "immediate");
    void start();

private:
    testsupport::TempFolder temp_;
    bool running_ = false;
};

} // namespace pgtest
