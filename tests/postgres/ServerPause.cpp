#include "ServerPause.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <stdexcept>
#include <thread>

namespace pgtest {
namespace {

std::string pauseFunction(const std::string& itemNo)
{
    return "create or replace function pause_at(item text) returns boolean language plpgsql as $$"
           " begin if item = '" + itemNo + "' then perform pg_sleep(60); end if; return true; end $$;";
}

void waitUntilPaused(const Server& server, const std::string& database)
{
    DirectConnection watcher(server, database);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(50);
    while (watcher.scalar("select count(*) from pg_stat_activity where wait_event = 'PgSleep' and datname = '"
                          + database + "'")
           == "0") {
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("no statement ever paused");
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

void pauseQueriesAt(DirectConnection& connection, const std::string& itemNo)
{
    connection.exec(pauseFunction(itemNo) + "alter table bas_item_master rename to items;"
                    "create view bas_item_master as select * from items where pause_at(item_no);");
}

void pauseUpdatesAt(DirectConnection& connection, const std::string& itemNo)
{
    connection.exec(pauseFunction(itemNo)
                    + "create function pause_row() returns trigger language plpgsql as $$"
                      " begin perform pause_at(new.item_no); return new; end $$;"
                      "create trigger pause before update on bas_item_master"
                      " for each row execute function pause_row();");
}

void endPauses(DirectConnection& connection)
{
    connection.exec("create or replace function pause_at(item text) returns boolean language sql as 'select true'");
}

std::future<void> stopWhenPaused(PrivateServer& server, const std::string& database)
{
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
    if (pids_.empty())
        throw std::runtime_error("no server process serves the provider on " + database);
    for (const int pid : pids_)
        ::kill(pid, SIGSTOP);
}

void StoppedBackends::resume()
{
    for (const int pid : pids_)
        ::kill(pid, SIGCONT);
}

void StoppedBackends::waitUntilEnded() const
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        const std::vector<int> left = providerBackends(server_, database_);
        if (std::none_of(pids_.begin(), pids_.end(),
                         [&](int pid) { return std::find(left.begin(), left.end(), pid) != left.end(); }))
            return;
        if (std::chrono::steady_clock::now() > deadline)
            throw std::runtime_error("the stopped server processes did not end");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

std::future<std::unique_ptr<StoppedBackends>> stopBackendsWhenPaused(const Server& server, const std::string& database)
{
    return std::async(std::launch::async, [&server, database] {
        waitUntilPaused(server, database);
        return std::make_unique<StoppedBackends>(server, database);
    });
}

} // namespace pgtest
