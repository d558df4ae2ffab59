#pragma once
#include "ConnectionString.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace ado {

// How many connections read one query result at once, each over a part of its rows.
inline constexpr std::size_t kMaxReaders = 64;

// The connection string's "Readers=N" (1 reads on one connection, as a single reader
// does); absent when the key is not given, so that the provider chooses. Throws
// EOleException for a value that is not a whole number from 1 to kMaxReaders.
std::optional<std::size_t> readersSetting(const ConnectionString& settings);

// The processors this process may run on (fewer than the machine has under taskset).
std::size_t usableProcessors();

// What a reader costs a provider, in the bytes a reader reads in the time it takes to
// start one (a thread, a connection and its read): measured with itemload-bench.
struct ReaderCost {
    std::uint64_t leastBytes; // below this, one reader on the session's own connection is fastest
    std::uint64_t bytesPerReader; // each reader more pays off for this much more
    // As many readers pay off however few processors this process has, where a server
    // does most of a reader's work on processors of its own.
    std::size_t leastReaders = 0;
};
inline constexpr ReaderCost kFileReaderCost{std::uint64_t(3) << 19, std::uint64_t(1) << 20};
inline constexpr ReaderCost kServerReaderCost{std::uint64_t(8) << 20, std::uint64_t(4) << 20};

// How many readers pay off for a result of about `bytes`: none below the cost's least
// size (the result is then read on the session's own connection, as it comes), else
// one per bytesPerReader, at least two and at most the usable processors or the cost's
// leastReaders, whichever is more (none where that is one).
std::size_t defaultReaders(std::uint64_t bytes, const ReaderCost& cost);

} // namespace ado
