#pragma once
#include "ado/StatementActivity.h"

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <thread>

namespace ado::odbc {

// Bounds one blocking driver call, made by the thread that creates the watch
// and returning before the watch is destroyed. A thread of the watch's own,
// living only as long as the call, looks at the calling thread: while the
// driver waits for the server and nothing arrives, that thread does not run at
// all; each byte that arrives (or is sent) makes it run. Once it has not run for
// `bound` (Silence), or once `bound` has passed at all (Deadline), the watch
// calls `cut`, which ends the connection's sockets so that the driver returns
// with an error, and counts as fired; it calls it again each look until the
// call has returned. A Silence watch given `ask` asks it first,
// on the watch's thread, what the server says of the call's statement, and lets
// the call stay silent for another `bound` as ado/StatementActivity.h tells.
class SilenceWatch {
public:
    enum class Kind { Silence, Deadline };

    SilenceWatch(Kind kind, std::chrono::milliseconds bound, std::function<void()> cut,
                 std::function<StatementActivity()> ask = {});
    ~SilenceWatch();
    SilenceWatch(const SilenceWatch&) = delete;
    SilenceWatch& operator=(const SilenceWatch&) = delete;

    // True once `cut` was called; read it after the call returned.
    bool fired() const;

private:
    void watch(Kind kind, std::chrono::milliseconds bound);
    // One look, without the lock: whether the call has been silent (or has run) too
    // long, after asking the server where it may be asked.
    bool lookAgain(Kind kind, std::chrono::milliseconds bound, std::chrono::steady_clock::time_point& quietSince,
                   bool& ended, std::string& last) const;
    // What the kernel counts of the calling thread's running; unchanged while it sleeps.
    std::string runningOfCaller() const;

    const pid_t caller_;
    const std::function<void()> cut_;
    const std::function<StatementActivity()> ask_;
    mutable std::mutex mutex_;
    std::condition_variable finished_;
    bool done_ = false;
    bool fired_ = false;
    std::thread watcher_;
};

} // namespace ado::odbc
