#pragma once
#include "DatabaseScan.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace bench {

// What a parallel scan's reader found: its rows, their values' lengths, and a sum of
// each value's first byte, which keeps the reads from being optimised away.
struct ScanCounts {
    std::size_t rows = 0;
    std::uint64_t payload = 0;
    std::uintptr_t touched = 0;
};

// Runs `read(reader, takePart, counts)` on a thread for each of `readers`, where
// takePart() gives the next of `parts` parts still unread, or nothing once none is
// left; the first failure leaves the other readers no more parts, and is thrown
// once every thread has ended. The readers' counts added up.
template <class Read> ScanResult readPartsInParallel(std::size_t readers, std::size_t parts, const Read& read)
{
    std::atomic<std::size_t> nextPart{0};
    std::mutex lock;
    ScanCounts total;
    std::exception_ptr failure;
    const auto takePart = [&]() -> std::optional<std::size_t> {
        const std::size_t part = nextPart++;
        return part < parts ? std::optional(part) : std::nullopt;
    };
    const auto run = [&](std::size_t reader) {
        ScanCounts counts;
        try {
            read(reader, takePart, counts);
        } catch (...) {
            nextPart = parts;
            const std::lock_guard guard(lock);
            if (!failure)
                failure = std::current_exception();
        }
        const std::lock_guard guard(lock);
        total.rows += counts.rows;
        total.payload += counts.payload;
        total.touched += counts.touched;
    };
    {
        std::vector<std::jthread> threads;
        for (std::size_t reader = 0; reader < readers; ++reader)
            threads.emplace_back(run, reader);
    }
    if (failure)
        std::rethrow_exception(failure);
    return {total.rows, total.payload + (total.touched == std::uintptr_t(-1) ? 1 : 0)};
}

} // namespace bench
