#pragma once
#include <string>

namespace ui {

// While it lives, a window system that cannot be reached ends the program with
// exit code 1 and one line on stderr ("<program>: cannot open a display: <why>"),
// where Qt itself would abort with a page of plugin advice.
class DisplayStartGuard {
public:
    explicit DisplayStartGuard(std::string programName);
    ~DisplayStartGuard();
    DisplayStartGuard(const DisplayStartGuard&) = delete;
    DisplayStartGuard& operator=(const DisplayStartGuard&) = delete;
};

} // namespace ui
