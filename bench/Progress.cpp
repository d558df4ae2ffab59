#include "Progress.h"

#include <cstdio>
#include <unistd.h>

namespace bench {

Progress::Progress() : enabled_(::isatty(STDERR_FILENO) == 1), start_(std::chrono::steady_clock::now()) {}

Progress::~Progress()
{
    clear();
}

void Progress::show(const std::string& text)
{
    if (!enabled_)
        return;
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    // \r to the line's start, the text, then erase what a longer text before left.
    std::fprintf(stderr, "\r%6.1f s  %s\033[K", elapsed, text.c_str());
    std::fflush(stderr);
    shown_ = true;
}

void Progress::clear()
{
    if (!shown_)
        return;
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    shown_ = false;
}

} // namespace bench
