#pragma once
// A server stopped in the middle of a statement: the statement sleeps at one
// item, and a helper thread stops the server (or freezes it, or its processes
// that serve the provider) as soon as it sleeps there.
#include "PostgresServer.h"
#include "ServerDatabase.h"

#include <future>
#include <memory>
#include <string>
#include <vector>

namespace pgtest {

// Makes bas_item_master a view over the table "items" that sleeps `seconds` at the item `itemNo`.
void pauseQueriesAt(DirectConnection& connection, const std::string& itemNo, int seconds = 60);
// Makes every update of bas_item_master sleep `seconds` at the item `itemNo`.
void pauseUpdatesAt(DirectConnection& connection, const std::string& itemNo, int seconds = 60);
// Makes every update of bas_item_master take `milliseconds` longer, a server at work on
// the statement (each row it changes goes to the write-ahead log) but sending nothing.
void slowUpdates(DirectConnection& connection, int milliseconds);
// Makes every update of bas_item_master sleep `seconds` once before its first row (a
// statement trigger): a change at work, in the server's own wait, that has written nothing yet.
void sleepBeforeUpdates(DirectConnection& connection, int seconds);
// Ends the sleeping (for the server started again).
void endPauses(DirectConnection& connection);

// Stops `server` with `pg_ctl stop -m immediate` once a statement on `database` sleeps; get() waits for that.
std::future<void> stopWhenPaused(PrivateServer& server, const std::string& database);

// The server processes that serve the provider on `database` (the connections that name
// themselves "itemload"), found through a connection of the test's own.
std::vector<int> providerBackends(const Server& server, const std::string& database);

// The provider's server processes on a database stopped with SIGSTOP, while the rest
// of the server goes on: their connections stay open and carry nothing. They go on
// (SIGCONT) with resume() or with the object.
class StoppedBackends {
public:
    // Stops them at once; there must be at least one.
    StoppedBackends(const Server& server, const std::string& database);
    ~StoppedBackends() { resume(); }
    StoppedBackends(const StoppedBackends&) = delete;
    StoppedBackends& operator=(const StoppedBackends&) = delete;

    void resume();
    // Waits (at most 30 s) until the stopped processes have ended, as the server ends
    // a session whose client is gone.
    void waitUntilEnded() const;

private:
    const Server& server_;
    std::string database_;
    std::vector<int> pids_;
};

// Every process of a server stopped with SIGSTOP, as a frozen machine would be: its
// connections stay open and carry nothing, and it takes new ones into the kernel's
// queue but never answers them. It goes on (SIGCONT) with resume() or with the object.
class FrozenServer {
public:
    // Freezes it at once; the provider must have at least one connection to `database`.
    FrozenServer(const Server& server, const std::string& database);
    ~FrozenServer() { resume(); }
    FrozenServer(const FrozenServer&) = delete;
    FrozenServer& operator=(const FrozenServer&) = delete;

    void resume();
    // Waits (at most 30 s) until the provider's server processes on the database have
    // ended, as the server ends a session whose client is gone.
    void waitUntilEnded() const;

private:
    const Server& server_;
    std::string database_;
    std::vector<int> backends_;
    std::vector<int> stopped_;
};

// Stops the server process `pid` with SIGSTOP once a statement on `database` sleeps at a
// pause; get() gives kill's result. It goes on with SIGCONT.
std::future<int> stopProcessWhenPaused(const Server& server, const std::string& database, int pid);
// Stops the provider's server processes on `database` once a statement there sleeps at a pause.
std::future<std::unique_ptr<StoppedBackends>> stopBackendsWhenPaused(const Server& server, const std::string& database);
// Freezes `server` once a statement on `database` sleeps at a pause.
std::future<std::unique_ptr<FrozenServer>> freezeWhenPaused(const Server& server, const std::string& database);

} // namespace pgtest
