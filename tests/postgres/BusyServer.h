#pragma once
// Another session of a server at work beside the provider's: it commits one
// row after another into a table of its own, so that the server's write-ahead
// log grows all the time, on a thread of its own, until the object goes.
#include "PostgresServer.h"

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace pgtest {

class OtherSessionWrites {
public:
    // Starts writing on `database` at once, for at most `bound`.
    OtherSessionWrites(const Server& server, const std::string& database,
                       std::chrono::seconds bound = std::chrono::seconds(45));
    ~OtherSessionWrites();
    OtherSessionWrites(const OtherSessionWrites&) = delete;
    OtherSessionWrites& operator=(const OtherSessionWrites&) = delete;

    // Whether it is still writing: false once its bound has passed or a write failed.
    bool writing() const { return writing_; }
    long commits() const { return commits_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> writing_{true};
    std::atomic<long> commits_{0};
    std::thread thread_;
};

} // namespace pgtest
