#pragma once
// Runs a built program of the project as a user would: in a folder of its own, with its
// output caught in files, its environment changed where a test says so.
//
//   testsupport::ToolProcess tool(EXECUTABLE, {"--rows", "5"}, work.path(), output.path());
//   const testsupport::ToolResult result = tool.wait();

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace testsupport {

struct ToolResult {
    int exitCode = -1; // -1 when a signal ended the program
    int signal = 0; // the signal that ended it, as a calling shell sees it
    std::string out;
    std::string err;
};

// A variable to set, or to remove where the value is absent.
using EnvironmentChange = std::pair<std::string, std::optional<std::string>>;

// The arguments of /bin/sh that run `executable` with `arguments` after the shell
// command `setUp`, such as "exec >/dev/full" or "ulimit -f 64".
inline std::vector<std::string> afterShellSetUp(const std::string& setUp, const std::string& executable,
                                                const std::vector<std::string>& arguments)
{
    std::vector<std::string> shell = {"-c", setUp + "; exec \"$0\" \"$@\"", executable};
    shell.insert(shell.end(), arguments.begin(), arguments.end());
    return shell;
}

inline std::string readWholeFile(const std::filesystem::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

class ToolProcess {
public:
    ToolProcess(const std::string& executable, const std::vector<std::string>& arguments,
                const std::filesystem::path& folder, const std::filesystem::path& outputFolder,
                const std::vector<EnvironmentChange>& environment = {})
        : outFile_(outputFolder / "stdout.txt"), errFile_(outputFolder / "stderr.txt")
    {
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(executable.c_str()));
        for (const auto& argument : arguments)
            argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);

        pid_ = ::fork();
        if (pid_ == 0) {
            for (const auto& [name, value] : environment) {
                if (value)
                    ::setenv(name.c_str(), value->c_str(), 1);
                else
                    ::unsetenv(name.c_str());
            }
            const int out = ::open(outFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int err = ::open(errFile_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 || ::chdir(folder.c_str()) != 0)
                ::_exit(127);
            ::execv(argv[0], argv.data());
            ::_exit(127);
        }
    }
    ~ToolProcess()
    {
        if (pid_ > 0 && !waited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ToolProcess(const ToolProcess&) = delete;
    ToolProcess& operator=(const ToolProcess&) = delete;

    pid_t pid() const { return pid_; }

    ToolResult wait()
    {
        ToolResult result;
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) {
            waited_ = true;
            result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            result.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
        }
        result.out = readWholeFile(outFile_);
        result.err = readWholeFile(errFile_);
        return result;
    }

private:
    std::filesystem::path outFile_;
    std::filesystem::path errFile_;
    pid_t pid_ = -1;
    bool waited_ = false;
};

} // namespace testsupport
