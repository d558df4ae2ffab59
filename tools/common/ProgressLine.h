#pragma once
#include <chrono>
#include <cstddef>
#include <string>

namespace tools {

// One line on stderr that says what a tool is doing, rewritten in place, with the time
// since the start; only when stderr is a terminal, so that logs and pipes stay clean.
class ProgressLine {
public:
    ProgressLine();
    ~ProgressLine();
    ProgressLine(const ProgressLine&) = delete;
    ProgressLine& operator=(const ProgressLine&) = delete;

    void show(const std::string& text);
    // As show(), but at most ten times a second: for counts that change faster than one reads.
    void update(const std::string& text);
    // Clears the line, so that what is printed next starts on a clean one.
    void clear();

private:
    using Clock = std::chrono::steady_clock;

    bool enabled_;
    bool shown_ = false;
    Clock::time_point start_;
    Clock::time_point lastShown_;
};

// "65,536 of 200,000 rows (32 %)".
std::string rowsWrittenText(std::size_t written, std::size_t total);

} // namespace tools
