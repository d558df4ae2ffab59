#pragma once
#include <cstdint>
#include <optional>

namespace bench {

// The process's resident memory now (VmRSS), in bytes.
std::int64_t residentBytes();

// Makes the peak resident memory start again from what is resident now (writes 5 to
// /proc/self/clear_refs); false where the kernel does not allow it.
bool resetPeakResident();

// The peak resident memory (VmHWM) since the start or the last reset, in bytes.
std::int64_t peakResidentBytes();

} // namespace bench
