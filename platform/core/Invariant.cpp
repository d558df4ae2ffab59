/*
 * Reports a broken invariant on stderr, then ends the process without unwinding or running
 * destructors.
 */
#include "Invariant.h"

#include <cstdio>
#include <cstdlib>

namespace core {

void invariantBroken(const char* condition, const char* file, int line) noexcept
{
    std::fprintf(stderr, "%s:%d: invariant broken: %s\n", file, line, condition);
    std::fflush(stderr);
    std::abort();
}

} // namespace core
