#pragma once
// Runs a tool with stderr on a terminal, as a user at a console sees its progress line.
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <pty.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testsupport {

struct TerminalResult {
    bool exitedWithZero = false;
    std::string shown; // every byte the terminal got
};

// `executable` with `arguments` in `folder`; stdout goes to `outFile`, so that only
// stderr reaches the terminal. `environment` is set first (a missing value removes one).
inline TerminalResult runOnTerminal(
    const std::string& executable, const std::vector<std::string>& arguments, const std::filesystem::path& folder,
    const std::filesystem::path& outFile,
    const std::vector<std::pair<std::string, std::optional<std::string>>>& environment = {})
{
    std::vector<char*> argv{const_cast<char*>(executable.c_str())};
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    int terminal = -1;
    const pid_t pid = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (pid < 0)
        return {};
    if (pid == 0) {
        for (const auto& [name, value] : environment) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
        if (::chdir(folder.c_str()) != 0)
            ::_exit(127);
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || ::dup2(out, 1) < 0)
            ::_exit(127);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    TerminalResult result;
    char buffer[4096];
    for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;)
        result.shown.append(buffer, std::size_t(n));
    int status = 0;
    ::waitpid(pid, &status, 0);
    ::close(terminal);
    result.exitedWithZero = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return result;
}

} // namespace testsupport
