/*
 * Keeps one progress line on stderr that is rewritten in place with the elapsed seconds, and
 * formats the row counts shown in it.
 */
#include "ProgressLine.h"

#include <cstdint>
#include <cstdio>
#include <unistd.h>

namespace tools {

// When stderr is not a terminal nothing is written, which keeps control sequences out of
// redirected output.
ProgressLine::ProgressLine() : enabled_(::isatty(STDERR_FILENO) == 1), start_(Clock::now()) {}

ProgressLine::~ProgressLine()
{
    clear();
}

void ProgressLine::show(const std::string& text)
{
    if (!enabled_)
        return;
    lastShown_ = Clock::now();
    const double elapsed = std::chrono::duration<double>(lastShown_ - start_).count();
    // \r to the line's start, the text, then erase what a longer text before left.
    std::fprintf(stderr, "\r%6.1f s  %s\033[K", elapsed, text.c_str());
    std::fflush(stderr);
    shown_ = true;
}

void ProgressLine::update(const std::string& text)
{
    // The first text appears at once; later ones are dropped until 100 ms have passed since the
    // last shown.
    if (enabled_ && (!shown_ || Clock::now() - lastShown_ >= std::chrono::milliseconds(100)))
        show(text);
}

void ProgressLine::clear()
{
    if (!shown_)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
}

namespace {

// 1234567 as "1,234,567".
std::string groupedDigits(unsigned long long number)
{
    const std::string digits = std::to_string(number);
    std::string grouped;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        // For 1234567 commas go before i = 1 and i = 4, with 6 and 3 digits left.
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return grouped;
}

} // namespace

std::string rowsWrittenText(std::size_t written, std::size_t total)
{
    // No rows at all count as done; otherwise the division rounds down, so 999 of 1000 is 99 %.
    const std::uint64_t percent = total == 0 ? 100 : std::uint64_t(written) * 100 / total;
    return groupedDigits(written) + " of " + groupedDigits(total) + " rows (" + std::to_string(percent) + " %)";
}

} // namespace tools
