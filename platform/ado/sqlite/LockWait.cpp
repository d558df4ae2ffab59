/*
 * SQLite calls onBusy with the pointer attach registered; pause sleeps and charges left_, and a 0
 * returned makes SQLite stop retrying.
 */
#include "LockWait.h"

#include <algorithm>
#include <array>
#include <thread>

namespace ado::sqlite {
namespace {

using namespace std::chrono_literals;

// Short pauses first, so that a lock held for a moment costs a moment.
constexpr std::array<std::chrono::milliseconds, 8> kPauses{1ms, 2ms, 5ms, 10ms, 15ms, 20ms, 25ms, 50ms};

} // namespace

void LockWait::attach(sqlite3* db)
{
    sqlite3_busy_handler(db, &LockWait::onBusy, this);
}

bool LockWait::pause(int attempt)
{
    if (left_ <= std::chrono::steady_clock::duration::zero())
        return false;
    // Attempts beyond the table repeat 50 ms; with 8 ms left, attempt 3 sleeps 8 ms, not 10.
    const auto pause = std::min<std::chrono::steady_clock::duration>(
        kPauses[std::size_t(std::clamp(attempt, 0, int(kPauses.size()) - 1))], left_);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(pause);
    // Sleeps can overrun, so the measured time is charged; left_ may drop below zero, which counts
    // as spent.
    left_ -= std::max<std::chrono::steady_clock::duration>(std::chrono::steady_clock::now() - start, pause);
    return true;
}

int LockWait::onBusy(void* self, int attempt)
{
    return static_cast<LockWait*>(self)->pause(attempt) ? 1 : 0;
}

} // namespace ado::sqlite
