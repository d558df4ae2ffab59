#pragma once
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace bench {

// The hidden option that makes itemload-bench the fresh process of one bulk load.
inline constexpr const char* kFreshBulkLoadOption = "--fresh-bulk-load";
// What starts the line of its figures.
inline constexpr const char* kFreshBulkLoadReport = "fresh-bulk-load:";

// What a fresh process's one bulk load into an empty cache leaves: its resident memory
// before it loaded anything, its peak up to the load's end (VmHWM: the whole process,
// libraries included), and the cache it ends with.
struct FreshBulkLoad {
    std::int64_t baselineRssBytes = 0;
    std::int64_t peakRssBytes = 0;
    std::size_t cacheBytes = 0;
    std::size_t rows = 0;
};

// Runs `command` (itemload-bench with kFreshBulkLoadOption, or in tests another program)
// with ITEMLOAD_CONNECTION set to `connectionString`, at most `limit`. Throws
// std::runtime_error saying why when it fails, is stopped or reports nothing.
FreshBulkLoad measureFreshBulkLoad(const std::vector<std::string>& command, const std::string& connectionString,
                                   std::chrono::milliseconds limit);

// The fresh process's side: one bulk load from ITEMLOAD_CONNECTION, the way the window's
// bulk load does it (the item query through a provider into a client dataset), and its
// figures on stdout. The exit status is 1 with the error on stdout when it fails.
int runFreshBulkLoad();

} // namespace bench
