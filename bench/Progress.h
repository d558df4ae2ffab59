#pragma once
#include <chrono>
#include <string>

namespace bench {

// One line on stderr that says what the bench is doing, rewritten in place, with the
// time since the start; only when stderr is a terminal, so that logs stay clean.
class Progress {
public:
    Progress();
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void show(const std::string& text);
    // Clears the line, so that what is printed next starts on a clean one.
    void clear();

private:
    bool enabled_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_;
};

} // namespace bench
