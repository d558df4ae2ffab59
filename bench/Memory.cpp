/*
 * Reads this process's memory figures from /proc/self/status and resets the kernel's peak, so that
 * a later peak covers just what ran since the reset.
 */
#include "Memory.h"

#include <fstream>
#include <string>

namespace bench {
namespace {

// A "Name:   1234 kB" line of /proc/self/status, in bytes.
std::int64_t statusBytes(const std::string& name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with(name))
            return std::stoll(line.substr(name.size())) * 1024;
    // No such line, or no readable file, counts as 0.
    return 0;
}

} // namespace

std::int64_t residentBytes()
{
    return statusBytes("VmRSS:");
}

bool resetPeakResident()
{
    std::ofstream clearRefs("/proc/self/clear_refs");
    clearRefs << "5";
    // Without the flush a refused write would not show in the stream's state yet.
    clearRefs.flush();
    return bool(clearRefs);
}

std::int64_t peakResidentBytes()
{
    return statusBytes("VmHWM:");
}

} // namespace bench
