/*
 * Starts a program with posix_spawn, gathers what it writes through one pipe and turns its end
 * into a ChildRun. The work goes in three stages: set up the pipe and environment, read until end
 * of file or the deadline, then reap the process, killing it if it still runs. One deadline, taken
 * just after the start, covers both reading and reaping, so a program that closes its output early
 * gains no extra time.
 */
#include "BoundedChild.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace bench {
namespace {

using Clock = std::chrono::steady_clock;

// An inherited entry is dropped when it matches a new one up to and including the '=': with A=1
// given, A=0 goes and AB=0 stays. Each entry of `set` must therefore hold a '='.
std::vector<std::string> environmentWith(const std::vector<std::string>& set)
{
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
        const std::string text = *entry;
        bool replaced = false;
        for (const std::string& s : set)
            replaced = replaced || text.compare(0, s.find('=') + 1, s, 0, s.find('=') + 1) == 0;
        if (!replaced)
            entries.push_back(text);
    }
    entries.insert(entries.end(), set.begin(), set.end());
    return entries;
}

// The pointers reach into `texts`, which must outlive the result and stay unchanged. The null at
// the end marks where the array stops for posix_spawn.
std::vector<char*> pointers(std::vector<std::string>& texts)
{
    std::vector<char*> out;
    for (std::string& text : texts)
        out.push_back(text.data());
    out.push_back(nullptr);
    return out;
}

// Owns one descriptor, with -1 for none, so an early close() leaves the destructor nothing to do.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    ~Fd() { close(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    void close()
    {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// Never negative, as poll takes a negative timeout for no limit: 2500 ms left gives 2500, 3 ms
// past the deadline gives 0.
int millisecondsLeft(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? int(std::min<long long>(left, 1'000'000)) : 0;
}

} // namespace

ChildRun runBounded(const std::vector<std::string>& command, const std::vector<std::string>& setEnvironment,
                    std::chrono::milliseconds limit)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        throw std::runtime_error(std::string("cannot make a pipe: ") + std::strerror(errno));
    Fd readEnd(ends[0]), writeEnd(ends[1]);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, writeEnd.get(), STDERR_FILENO);
    std::vector<std::string> arguments = command;
    std::vector<std::string> environment = environmentWith(setEnvironment);
    pid_t pid = 0;
    const int failed = ::posix_spawn(&pid, arguments.at(0).c_str(), &actions, nullptr, pointers(arguments).data(),
                                     pointers(environment).data());
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns its error number instead of setting errno.
    if (failed)
        throw std::runtime_error("cannot start '" + command[0] + "': " + std::strerror(failed));
    // While the parent holds a write end, read cannot report end of file, even after the child has
    // ended.
    writeEnd.close();

    ChildRun run;
    const auto deadline = Clock::now() + limit;
    for (;;) {
        pollfd readable{readEnd.get(), POLLIN, 0};
        const int ready = ::poll(&readable, 1, millisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break; // the time is up (or poll failed): what it wrote so far is kept
        char buffer[4096];
        const ssize_t got = ::read(readEnd.get(), buffer, sizeof buffer);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        run.output.append(buffer, std::size_t(got));
    }

    int status = 0;
    // It may still be exiting after closing its output; past the deadline it is killed.
    for (;;) {
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid || (ended < 0 && errno != EINTR))
            break;
        if (Clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            run.stopped = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // A child killed at the deadline normally has signal 9 here as well as `stopped`, so a caller
    // should look at `stopped` first.
    if (WIFEXITED(status))
        run.exitStatus = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        run.signal = WTERMSIG(status);
    return run;
}

} // namespace bench
