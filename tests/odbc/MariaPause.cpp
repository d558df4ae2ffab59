/*
 * Holds a statement asleep inside MariaDB at one chosen item, so that a test can act on the server
 * in mid-statement. The stored function pause_at does the sleeping, and a view or a trigger calls
 * it with the item number. Another session finds the sleeper in the process list. Both the pause
 * and whenPaused must be set up first, since the statement blocks the thread that issues it.
 */
#include "MariaPause.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace odbctest {
namespace {

std::string pauseFunction(const std::string& itemNo, int seconds)
{
    // It returns 1 whether or not it slept, so the view's condition drops no row.
    return "create or replace function pause_at(item varchar(20)) returns int not deterministic"
           " begin if item = '"
        + itemNo + "' then do sleep(" + std::to_string(seconds) + "); end if; return 1; end";
}

std::string sleepingSessions(const std::string& database)
{
    return "from information_schema.processlist where db = '" + database + "' and state = 'User sleep'";
}

} // namespace

void pauseQueriesAt(OdbcDatabase& database, const std::string& itemNo, int seconds)
{
    database.exec(pauseFunction(itemNo, seconds));
    database.exec("rename table bas_item_master to items");
    database.exec("create view bas_item_master as select * from items where pause_at(item_no) = 1");
}

void pauseUpdatesAt(OdbcDatabase& database, const std::string& itemNo, int seconds)
{
    database.exec(pauseFunction(itemNo, seconds));
    database.exec(
        "create trigger pause before update on bas_item_master for each row set @paused = pause_at(new.item_no)");
}

void endPauses(OdbcDatabase& database)
{
    // The view or trigger stays in place and from now on calls a function that returns at once.
    database.exec("create or replace function pause_at(item varchar(20)) returns int deterministic return 1");
}

void endSleepingSessions(const MariaServer& server, const std::string& database)
{
    DirectOdbc watcher(server.driverText(database));
    for (const auto& row : watcher.rows("select id " + sleepingSessions(database)))
        watcher.exec("kill " + row[0]);
}

std::future<void> whenPaused(const MariaServer& server, const std::string& database, std::function<void()> act)
{
    // The task holds references to server and database, so both must outlive its run.
    return std::async(std::launch::async, [&server, database, act = std::move(act)] {
        {
            // The inner block closes this connection before act runs, so it is not left open on a
            // server that act stops.
            DirectOdbc watcher(server.driverText(database));
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(50);
            while (watcher.scalar("select count(*) " + sleepingSessions(database)) == "0") {
                if (std::chrono::steady_clock::now() > deadline)
                    throw std::runtime_error("no statement ever paused");
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        }
        act();
    });
}

} // namespace odbctest
