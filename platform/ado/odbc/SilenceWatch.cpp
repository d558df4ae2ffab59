#include "SilenceWatch.h"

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

void SilenceWatch::watch(Kind kind, milliseconds bound)
{
    // Looks often enough that the bound is kept to within a tenth.
    const milliseconds step = std::clamp(bound / 10, milliseconds(20), milliseconds(500));
    auto quietSince = std::chrono::steady_clock::now();
    bool ended = false; // the server said so since the caller last ran
    std::string last = kind == Kind::Silence ? runningOfCaller() : std::string();
    std::unique_lock lock(mutex_);
    while (!finished_.wait_for(lock, step, [this] { return done_; })) {
        const auto now = std::chrono::steady_clock::now();
        if (kind == Kind::Silence) {
            lock.unlock();
            std::string running = runningOfCaller();
            lock.lock();
            if (running != last) {
                last = std::move(running);
                quietSince = now;
                ended = false;
                continue;
            }
        }
        if (now - quietSince < bound)
            continue;
        if (kind == Kind::Silence && ask_) {
            lock.unlock();
            const StatementActivity activity = ask_();
            lock.lock();
            if (done_)
                return;
            if (!endsConnection(activity, ended)) {
                ended = activity == StatementActivity::Ended;
                quietSince = std::chrono::steady_clock::now();
                continue;
            }
        }
        fired_ = true;
        // Cut again until the call returns: a socket the driver opens only after the first cut
        // (a connect held up before it made one) must not wait without the bound either.
        do
            cut_();
        while (!finished_.wait_for(lock, step, [this] { return done_; }));
        return;
    }
}

} // namespace ado::odbc
