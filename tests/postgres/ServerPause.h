#pragma once
// A server stopped in the middle of a statement: the statement sleeps at one
// item, and a helper thread stops the server (or its processes that serve the
// provider) as soon as it sleeps there.
#include "PostgresServer.h"
#include "ServerDatabase.h"

#include <future>
#include <memory>
#include <string>
#include <vector>

namespace pgtest {

// Makes bas_item_master a view over the table "items" that sleeps at the item `itemNo`.
void pauseQueriesAt(DirectConnection& connection, const std::string& itemNo);
// Makes every update of bas_item_master sleep at the item `itemNo`.
void pauseUpdatesAt(DirectConnection& connection, const std::string& itemNo);
// Ends the sleeping (for the server started again).
void endPauses(DirectConnection& connection);

// Stops `server` with `pg_ctl stop -m immediate` once a statement on `database` sleeps; get() waits for that.
std::future<void> stopWhenPaused(PrivateServer& server, const std::string& database);

// The server processes that serve the provider on `database` (the connections that name
// themselves "itemload"), found through a connection of the test's own.
std::vector<int> providerBackends(const Server& server, const std::string& database);

// The provider's server processes on a database stopped with SIGSTOP, as a frozen server
// would be: its connections stay open and carry nothing. They go on (SIGCONT) with
// resume() or with the object.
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

// Stops the provider's server processes on `database` once a statement there sleeps at a pause.
std::future<std::unique_ptr<StoppedBackends>> stopBackendsWhenPaused(const Server& server, const std::string& database);

} // namespace pgtest
