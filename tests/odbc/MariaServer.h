#pragma once
// MariaDB servers for the tests, run by maria-server.sh: the one the test run's
// fixture started, and private ones for tests that stop or pause theirs; and the
// ODBC set-up that finds the drivers and the tests' data source without /etc.
#include "TempFolder.h"

#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace odbctest {

// Points the driver manager at the tests' own odbcinst.ini (the drivers by path)
// and at the fixture's odbc.ini (the data source "itemload_maria"), unless the
// environment names others already. Called before any ODBC use.
void configureOdbc();

// A server listening on the socket in its folder, with the user "itemload"
// whose password is in the folder's file "password".
class MariaServer {
public:
    explicit MariaServer(std::filesystem::path folder) : folder_(std::move(folder)) {}
    virtual ~MariaServer() = default;

    const std::filesystem::path& folder() const { return folder_; }
    std::string socket() const { return (folder_ / "mysqld.sock").string(); }
    std::string password() const;
    // The settings that reach `database` through MariaDB's driver, without Provider.
    std::string driverText(const std::string& database) const;
    // The provider's connection string for `database`, with `more` settings after it.
    std::string connectionString(const std::string& database, const std::string& more = {}) const;
    // "socket/database", as the provider names a database reached by its socket.
    std::string label(const std::string& database) const { return socket() + "/" + database; }
    pid_t pid() const;

protected:
    std::filesystem::path folder_;
};

// The server of this test run, started by the CTest fixture.
const MariaServer& sharedMariaServer();

// A server of one test's own, made and started here, stopped and removed with the object.
class PrivateMariaServer : public MariaServer {
public:
    // With a port, the server listens on 127.0.0.1 at that port as well (or at another
    // free one, should that be taken by the time it starts).
    explicit PrivateMariaServer(std::optional<int> port = std::nullopt);
    ~PrivateMariaServer() override;

    std::optional<int> port() const { return port_; }
    // "immediate" stops the server as a crash would.
    void stop(const std::string& mode = "immediate");
    void start();
    // Stops and continues the server's process: while paused it takes connections
    // and bytes into the kernel's buffers but answers nothing, as a network gone silent.
    void pause();
    void resume();

private:
    testsupport::TempFolder temp_;
    std::optional<int> port_;
    bool running_ = false;
};

// A TCP port on 127.0.0.1 that nothing listens on just now.
int freePort();

} // namespace odbctest
