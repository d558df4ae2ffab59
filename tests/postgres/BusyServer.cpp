/*
 * Commits one-row inserts at least 20 ms apart through a connection the thread's lambda owns,
 * until the destructor's flag, the bound or a failed insert ends the loop; atomics carry its state
 * to other threads.
 */
#include "BusyServer.h"

#include "ServerDatabase.h"

#include <memory>
#include <stdexcept>

namespace pgtest {

OtherSessionWrites::OtherSessionWrites(const Server& server, const std::string& database, std::chrono::seconds bound)
{
    auto writer = std::make_unique<DirectConnection>(server, database);
    // Runs on the caller's thread, so a failure here throws before any thread starts.
    writer->exec("create table if not exists other_writes (n bigint)");
    thread_ = std::thread([this, bound, writer = std::move(writer)] {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        try {
            while (!stop_ && std::chrono::steady_clock::now() < deadline) {
                writer->exec("insert into other_writes values (1)");
                ++commits_;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        } catch (const std::exception&) {
        }
        writing_ = false;
    });
}

OtherSessionWrites::~OtherSessionWrites()
{
    // Must come before the join, which would otherwise wait for the bound.
    stop_ = true;
    thread_.join();
}

} // namespace pgtest
