#pragma once
#include <string_view>

namespace tools {

// Writes `text` to stdout at once and flushes it, so that it is out before whatever
// the tool does next; false where it could not all be written. The first failure's
// reason is kept for exitCodeAfterFlushing.
bool printNow(std::string_view text);

// The exit code of a tool that ends with `exitCode`, once stdout and stderr are
// flushed. Where stdout could not all be written (a full disk, a closed stdout), a line
// on stderr names what failed and a success becomes 1: an output lost is no success.
int exitCodeAfterFlushing(std::string_view program, int exitCode);

} // namespace tools
