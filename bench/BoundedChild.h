#pragma once
#include <chrono>
#include <string>
#include <vector>

namespace bench {

// How a program run by runBounded ended.
struct ChildRun {
    std::string output;          // its stdout and stderr together
    bool stopped = false;        // it outlived the limit and was killed
    int exitStatus = -1;         // when it exited
    int signal = 0;              // when a signal ended it
};

// Runs `command` (a program and its arguments, no shell) with the environment, `NAME=value`
// entries of `setEnvironment` replacing those of the same name, stdin from /dev/null, and
// waits for it at most `limit`, then kills it. Throws std::runtime_error when it cannot start.
ChildRun runBounded(const std::vector<std::string>& command, const std::vector<std::string>& setEnvironment,
                    std::chrono::milliseconds limit);

} // namespace bench
