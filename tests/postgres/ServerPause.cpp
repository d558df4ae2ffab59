#include "ServerPause.h"

#include <chrono>
#include <stdexcept>
#include <thread>

namespace pgtest {
namespace {

std::string pauseFunction(const std::string& itemNo)
{
    return "create or replace function pause_at(item text) returns boolean language plpgsql as $$"
           " begin if item = '" + itemNo + "' then perform pg_sleep(60); end if; return true; end $$;";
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
        server.stop("immediate");
    });
}

} // namespace pgtest
