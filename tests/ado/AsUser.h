#pragma once
// Runs a piece of a test as root or as a plain user, as the tests of who may
// change a file need: the engine lets root write where a plain user may not.
#include <gtest/gtest.h>

#include <functional>
#include <grp.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace adotest {

enum class User { Root, Plain };

inline const char* userName(User user)
{
    return user == User::Root ? "Root" : "PlainUser";
}

// Whether the test can act as `user` here: root can be either, anyone else only a plain user.
inline bool canActAs(User user)
{
    return user == User::Plain || ::geteuid() == 0;
}

// What `action` returns, run as `user`. Root becomes a plain user (nobody) in
// a child process of its own that gives root up for good; the child's answer
// comes back through a pipe, an exception's message as the answer.
inline std::string runAs(User user, const std::function<std::string()>& action)
{
    const auto guarded = [&]() -> std::string {
        try {
            return action();
        } catch (const std::exception& error) {
            return error.what();
        }
    };
    if (user == User::Root || ::geteuid() != 0)
        return guarded();
    int pipe[2];
    if (::pipe(pipe) != 0)
        return "no pipe";
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe[0]);
        constexpr uid_t kNobody = 65534;
        std::string answer = ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0
            ? guarded()
            : "cannot become a plain user";
        for (std::size_t written = 0; written < answer.size();) {
            const ssize_t n = ::write(pipe[1], answer.data() + written, answer.size() - written);
            if (n <= 0)
                break;
            written += std::size_t(n);
        }
        ::_exit(0);
    }
    ::close(pipe[1]);
    std::string answer;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof buffer)) > 0;)
        answer.append(buffer, std::size_t(n));
    ::close(pipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return answer;
}

} // namespace adotest
