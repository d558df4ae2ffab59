#pragma once
#include <chrono>
#include <sqlite3.h>

namespace ado::sqlite {

// How long one action waits, in all, for locks that other programs hold: SQLite
// asks again and again while it waits (for the lock to read, to write, to commit,
// to spill pages), and each of those waits draws on one budget of 1.5 s, so an
// action never waits longer than that, however many locks it needs.
class LockWait {
public:
    static constexpr std::chrono::milliseconds kBudget{1500};

    LockWait() = default;
    LockWait(const LockWait&) = delete;
    LockWait& operator=(const LockWait&) = delete;

    // Makes this the busy handler of `db`, which it must outlive.
    void attach(sqlite3* db);
    // A new action starts with the full budget again.
    void renew() { left_ = kBudget; }
    // Waits a little for attempt `attempt` (0 for the first) of one lock; false
    // once the budget is spent, when the caller must give up.
    bool pause(int attempt);

private:
    static int onBusy(void* self, int attempt);

    std::chrono::steady_clock::duration left_ = kBudget;
};

} // namespace ado::sqlite
