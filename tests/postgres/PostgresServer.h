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

// A server of one test's own, made and started here, stopped and removed with the object.
class PrivateServer : public Server {
public:
    PrivateServer();
    ~PrivateServer() override;

    // "immediate" stops the server as a crash would, without a shutdown checkpoint.
    void stop(const std::string& mode = "immediate");
    void start();

private:
    testsupport::TempFolder temp_;
    bool running_ = false;
};

} // namespace pgtest
