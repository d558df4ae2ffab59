#include "OutputCheck.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace tools {
namespace {

int firstOutputError = 0; // errno of the first write to stdout that failed

// std::cout writes through stdout's buffer (the streams stay synchronised with stdio),
// so flushing stdout flushes both, and stdout's error flag holds any write that failed.
bool flushOutput()
{
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    if (!flushed && firstOutputError == 0)
        firstOutputError = errno;
    return flushed && !std::ferror(stdout) && std::cout.good();
}

} // namespace

bool printNow(std::string_view text)
{
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() && firstOutputError == 0)
        firstOutputError = errno;
    return flushOutput();
}

int exitCodeAfterFlushing(std::string_view program, int exitCode)
{
    const bool outWritten = flushOutput();
    if (!outWritten) {
        const std::string reason = firstOutputError != 0 ? std::strerror(firstOutputError) : "a write failed";
        std::fprintf(stderr, "%.*s: cannot write the output (stdout): %s\n", int(program.size()), program.data(),
                     reason.c_str());
    }
    const bool errWritten = std::fflush(stderr) == 0 && !std::ferror(stderr);
    return exitCode == 0 && !(outWritten && errWritten) ? 1 : exitCode;
}

} // namespace tools
