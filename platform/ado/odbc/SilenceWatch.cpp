#include "SilenceWatch.h"

#include "core/Invariant.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>

namespace ado::odbc {
namespace {

using std::chrono::milliseconds;

std::string fileText(const std::string& path)
{
    std::string text;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return text;
    char buffer[512];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, std::size_t(got));
    ::close(fd);
    return text;
}

} // namespace

SilenceWatch::SilenceWatch(Kind kind, milliseconds bound, std::function<void()> cut,
                           std::function<StatementActivity()> ask)
    : caller_(::gettid()), cut_(std::move(cut)), ask_(std::move(ask))
{
    watcher_ = std::thread([this, kind, bound] { watch(kind, bound); });
}

SilenceWatch::~SilenceWatch()
{
    {
        std::lock_guard lock(mutex_);
        done_ = true;
    }
    finished_.notify_one();
    watcher_.join();
}

bool SilenceWatch::fired() const
{
    std::lock_guard lock(mutex_);
    return fired_;
}

std::string SilenceWatch::runningOfCaller() const
{
    // The time on a processor and the times scheduled; without scheduler statistics,
    // the thread's state, times and context switches.
    const std::string task = "/proc/self/task/" + std::to_string(caller_);
    std::string counts = fileText(task + "/schedstat");
    if (counts.empty())
        counts = fileText(task + "/stat") + fileText(task + "/status");
    return counts;
}

// The watch's thread, drawn in docs/design.md: it looks every `step`, and only
// there, with the lock given up, reads the caller's running and asks the server;
// `done_` and `fired_` change only under the lock. Once it has fired it cuts each
// look, without the lock, until the call has returned.
void SilenceWatch::watch(Kind kind, milliseconds bound)
{
    ITEMLOAD_ASSERT(::gettid() != caller_);
    // Looks often enough that the bound is kept to within a tenth.
    const milliseconds step = std::clamp(bound / 10, milliseconds(20), milliseconds(500));
    auto quietSince = std::chrono::steady_clock::now();
    bool ended = false; // the server said so since the caller last ran
    std::string last = kind == Kind::Silence ? runningOfCaller() : std::string();
    std::unique_lock lock(mutex_);
    while (!finished_.wait_for(lock, step, [this] { return done_; })) {
        ITEMLOAD_ASSERT(!fired_);
        lock.unlock();
        const bool giveUp = lookAgain(kind, bound, quietSince, ended, last);
        lock.lock();
        if (done_)
            return;
        if (giveUp)
            break;
    }
    if (done_)
        return;
    fired_ = true;
    // Cut again until the call returns: a socket the driver opens only after the first cut
    // (a connect held up before it made one) must not wait without the bound either.
    do {
        lock.unlock();
        cut_();
        lock.lock();
    } while (!finished_.wait_for(lock, step, [this] { return done_; }));
}

bool SilenceWatch::lookAgain(Kind kind, milliseconds bound, std::chrono::steady_clock::time_point& quietSince,
                             bool& ended, std::string& last) const
{
    const auto now = std::chrono::steady_clock::now();
    if (kind == Kind::Silence) {
        std::string running = runningOfCaller();
        if (running != last) {
            last = std::move(running);
            quietSince = now;
            ended = false;
            return false;
        }
    }
    if (now - quietSince < bound)
        return false;
    if (kind == Kind::Deadline || !ask_)
        return true;
    const StatementActivity activity = ask_();
    if (endsConnection(activity, ended))
        return true;
    ended = activity == StatementActivity::Ended;
    quietSince = std::chrono::steady_clock::now();
    return false;
}

} // namespace ado::odbc
