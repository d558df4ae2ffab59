#pragma once
// The calling thread (and the threads it starts) kept to a few of its processors
// while this lives, as under taskset: readers as many as those processors copy
// their parts instead of streaming them.
#include <sched.h>

namespace pgtest {

class ProcessorPin {
public:
    explicit ProcessorPin(int processors)
    {
        ::sched_getaffinity(0, sizeof before_, &before_);
        cpu_set_t pinned;
        CPU_ZERO(&pinned);
        for (int cpu = 0, count = 0; cpu < CPU_SETSIZE && count < processors; ++cpu) {
            if (CPU_ISSET(cpu, &before_)) {
                CPU_SET(cpu, &pinned);
                ++count;
            }
        }
        ::sched_setaffinity(0, sizeof pinned, &pinned);
    }
    ~ProcessorPin() { lift(); }
    ProcessorPin(const ProcessorPin&) = delete;
    ProcessorPin& operator=(const ProcessorPin&) = delete;

    // Back on the processors it had.
    void lift() { ::sched_setaffinity(0, sizeof before_, &before_); }

private:
    cpu_set_t before_;
};

} // namespace pgtest
