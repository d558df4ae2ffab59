#pragma once
// Another program on a database file while a test goes on: a process of its
// own (tests/ado/LockHolder.cpp), since locks within one process are shared
// by all of its connections.
#include "ToolProcess.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace adotest {

class OtherProgram {
public:
    // Starts the program: it runs `hold` on `file` and keeps the lock that takes
    // until release() (or for `holdFor`), then runs `close`. Returns once the lock is held.
    OtherProgram(const std::filesystem::path& file, const std::string& hold, const std::string& close,
                 const std::filesystem::path& work, std::optional<std::chrono::milliseconds> holdFor = {})
        : ready_(work / "ready"),
          release_(work / "release"),
          process_(LOCK_HOLDER_EXECUTABLE, arguments(file, hold, close, holdFor), prepared(work), work)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!std::filesystem::exists(ready_) && testsupport::readWholeFile(work / "stderr.txt").empty()
               && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // A program not finished is killed where it stands, its lock and any half-made change with it.
    ~OtherProgram() = default;

    bool holds() const { return std::filesystem::exists(ready_); }
    void release() const { std::ofstream(release_) << "go\n"; }
    // Releases the lock and waits for the program to end.
    testsupport::ToolResult finish()
    {
        release();
        return process_.wait();
    }

    // Runs `sql` and then `close` at once in another program, which fails
    // rather than wait for any lock: exit code 0 when both ran.
    static testsupport::ToolResult runOnce(const std::filesystem::path& file, const std::string& sql,
                                           const std::string& close, const std::filesystem::path& work)
    {
        std::filesystem::create_directories(work);
        testsupport::ToolProcess process(LOCK_HOLDER_EXECUTABLE, {file.string(), sql, close}, work, work);
        return process.wait();
    }

private:
    static const std::filesystem::path& prepared(const std::filesystem::path& work)
    {
        std::filesystem::create_directories(work);
        return work;
    }
    // Members before the process are made first, so this may use them.
    std::vector<std::string> arguments(const std::filesystem::path& file, const std::string& hold,
                                       const std::string& close, std::optional<std::chrono::milliseconds> holdFor) const
    {
        std::vector<std::string> list{file.string(), hold, close, ready_.string()};
        if (holdFor) {
            list.push_back("--for");
            list.push_back(std::to_string(holdFor->count()));
        } else {
            list.push_back(release_.string());
        }
        return list;
    }

    std::filesystem::path ready_;
    std::filesystem::path release_;
    testsupport::ToolProcess process_;
};

} // namespace adotest
