/*
 * Catches a server in the middle of a statement. SQL functions, a view and triggers make
 * statements sleep in pg_sleep; a helper thread polls pg_stat_activity until a session on the
 * database sleeps there, then stops the server or suspends its processes with signals. The pause
 * has to be installed before the statement runs. The process ids noted when suspending serve later
 * to resume the processes and to wait for the provider's sessions to end.
 */
#include "ServerPause.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace pgtest {
namespace {

// The function returns true for each item, a null one included, so a view that filters on it loses
// no rows. For item A1 and 60 seconds the test reads "if item = 'A1' then perform pg_sleep(60)".
std::string pauseFunction(const std::string& itemNo, int seconds)
{
    return "create or replace function pause_at(item text) returns boolean language plpgsql as $$"
           " begin if item = '"
        + itemNo + "' then perform pg_sleep(" + std::to_string(seconds) + "); end if; return true; end $$;";
}

// Only the given processes count: sessions that the provider opens meanwhile do not prolong the
// wait. Each round asks the server through a new connection, so the server must be able to answer.
void waitUntilGone(const Server& server, const std::string& database, const std::vector<int>& pids)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        const std::vector<int> left = providerBackends(server, database);
        if (std::none_of(pids.begin(), pids.end(),
                         [&](int pid) { return std::find(left.begin(), left.end(), pid) != left.end(); }))
            return;
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the stopped server processes did not end");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

int postmasterPid(const Server& server)
{
    std::ifstream file(server.folder() / "data" / "postmaster.pid");
    int pid = 0;
    // The file's first line is the process id of the server's first process. Values of 1 or less
    // are refused because the number goes to kill(), where 0 and negative numbers address whole
    // groups of processes and 1 is the system's init.
    if (!(file >> pid) || pid <= 1)
        throw std::runtime_error("the server in " + server.folder().string() + " is not running");
    return pid;
}

// The processes whose parent is `parent` (each server process leads a process group of its own).
std::vector<int> childrenOf(int parent)
{
    std::vector<int> children;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        // "pid (command) state ppid ...", where the command may hold spaces and parentheses.
        const std::size_t end = line.rfind(')');
        // A process may end between the listing and the reading; its line is then empty and it is
        // skipped.
        if (end == std::string::npos)
            continue;
        // From "812 (postgres) S 790 ..." this leaves " S 790 ...", which gives the state S and
        // the parent 790.
        std::istringstream rest(line.substr(end + 1));
        char state = 0;
        int ppid = 0;
        if (rest >> state >> ppid && ppid == parent)
            children.push_back(std::stoi(name));
    }
    return children;
}

void waitUntilPaused(const Server& server, const std::string& database)
{
    DirectConnection watcher(server, database);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(50);
    // PgSleep is the wait event of a session inside pg_sleep, so the sleeps of slowUpdates() and
    // sleepBeforeUpdates() count as a pause too. The limit of 50 seconds is shorter than the
    // default pause of 60.
    while (watcher.scalar("select count(*) from pg_stat_activity where wait_event = 'PgSleep' and datname = '"
                          + database + "'")
           == "0") {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("no statement ever paused");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

void pauseQueriesAt(DirectConnection& connection, const std::string& itemNo, int seconds)
{
    // The order matters: the table must give up its name before the view can take it, and pause_at
    // must exist before the view refers to it.
    connection.exec(pauseFunction(itemNo, seconds)
                    + "alter table bas_item_master rename to items;"
                      "create view bas_item_master as select * from items where pause_at(item_no);");
}

void pauseUpdatesAt(DirectConnection& connection, const std::string& itemNo, int seconds)
{
    // A row trigger that runs before the update must return the new row; returning null would skip
    // that row's update.
    connection.exec(pauseFunction(itemNo, seconds)
                    + "create function pause_row() returns trigger language plpgsql as $$"
                      " begin perform pause_at(new.item_no); return new; end $$;"
                      "create trigger pause before update on bas_item_master"
                      " for each row execute function pause_row();");
}

void slowUpdates(DirectConnection& connection, int milliseconds)
{
    // The sleep is per changed row: 20 milliseconds become pg_sleep(0.020000), and an update of
    // 100 rows takes about 2 seconds longer.
    connection.exec("create function slow_row() returns trigger language plpgsql as $$"
                    " begin perform pg_sleep("
                    + std::to_string(milliseconds / 1000.0)
                    + "); return new; end $$;"
                      "create trigger slow before update on bas_item_master"
                      " for each row execute function slow_row();");
}

void sleepBeforeUpdates(DirectConnection& connection, int seconds)
{
    // The server ignores what a statement trigger returns, so null cancels nothing here. It fires
    // once per statement, even if no row matches.
    connection.exec("create function sleep_first() returns trigger language plpgsql as $$"
                    " begin perform pg_sleep("
                    + std::to_string(seconds)
                    + "); return null; end $$;"
                      "create trigger sleep_first before update on bas_item_master"
                      " for each statement execute function sleep_first();");
}

void endPauses(DirectConnection& connection)
{
    // Replaces only the function's body, so the view or trigger that calls it stays in place. A
    // statement already asleep is not woken, and the triggers of slowUpdates() and
    // sleepBeforeUpdates() do not use this function.
    connection.exec("create or replace function pause_at(item text) returns boolean language sql as 'select true'");
}

std::future<void> stopWhenPaused(PrivateServer& server, const std::string& database)
{
    // The server is captured by reference and must outlive the thread, while the name is copied.
    // stop() also changes the server's running flag from this thread, so wait for the future
    // before calling start().
    return std::async(std::launch::async, [&server, database] {
        waitUntilPaused(server, database);
        server.stop("immediate");
    });
}

std::vector<int> providerBackends(const Server& server, const std::string& database)
{
    DirectConnection watcher(server, "postgres");
    std::vector<int> pids;
    for (const auto& row : watcher.rows("select pid from pg_stat_activity where application_name = 'itemload'"
                                        " and datname = '"
                                        + database + "'"))
        pids.push_back(std::stoi(row.at(0)));
    return pids;
}

StoppedBackends::StoppedBackends(const Server& server, const std::string& database)
    : server_(server), database_(database), pids_(providerBackends(server, database))
{
    // Checked before the first signal, so when this throws no process has been stopped; the
    // destructor does not run then.
    if (pids_.empty())
        throw std::runtime_error("no server process serves the provider on " + database);
    for (const int pid : pids_)
        ::kill(pid, SIGSTOP);
}

// Can be called again, as the destructor does after an explicit call: SIGCONT leaves a running
// process running.
void StoppedBackends::resume()
{
    for (const int pid : pids_)
        ::kill(pid, SIGCONT);
}

void StoppedBackends::waitUntilEnded() const
{
    waitUntilGone(server_, database_, pids_);
}

// The provider's processes are looked up before the first signal, because a frozen server answers
// no query.
FrozenServer::FrozenServer(const Server& server, const std::string& database)
    : server_(server), database_(database), backends_(providerBackends(server, database))
{
    if (backends_.empty())
        throw std::runtime_error("no server process serves the provider on " + database);
    // The server's first process first, so that it starts no more.
    const int postmaster = postmasterPid(server);
    if (::kill(postmaster, SIGSTOP) != 0)
        throw std::runtime_error("the server could not be frozen");
    stopped_.push_back(postmaster);
    // Only processes that the signal reached are noted for resume(); a child that ended since the
    // listing is left out.
    for (const int child : childrenOf(postmaster))
        if (::kill(child, SIGSTOP) == 0)
            stopped_.push_back(child);
}

void FrozenServer::resume()
{
    for (const int pid : stopped_)
        ::kill(pid, SIGCONT);
}

// Call resume() first: the wait asks the server itself for its sessions, and a frozen one gives no
// answer.
void FrozenServer::waitUntilEnded() const
{
    waitUntilGone(server_, database_, backends_);
}

std::future<int> stopProcessWhenPaused(const Server& server, const std::string& database, int pid)
{
    return std::async(std::launch::async, [&server, database, pid] {
        waitUntilPaused(server, database);
        return ::kill(pid, SIGSTOP);
    });
}

std::future<std::unique_ptr<StoppedBackends>> stopBackendsWhenPaused(const Server& server, const std::string& database)
{
    // The result comes by pointer because the class cannot be copied or moved. It keeps a
    // reference to the server, which must therefore outlive the result as well as the thread.
    return std::async(std::launch::async, [&server, database] {
        waitUntilPaused(server, database);
        return std::make_unique<StoppedBackends>(server, database);
    });
}

std::future<std::unique_ptr<FrozenServer>> freezeWhenPaused(const Server& server, const std::string& database)
{
    // If get() is never called, the object is destroyed with the future's result, and its
    // destructor lets the server go on.
    return std::async(std::launch::async, [&server, database] {
        waitUntilPaused(server, database);
        return std::make_unique<FrozenServer>(server, database);
    });
}

} // namespace pgtest
