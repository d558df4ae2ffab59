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

// How many readers pay off for a result of about `bytes`: none below the size where
// starting threads and connections costs more than they save (the result is then
// read on the session's own connection, as it comes), else one per few megabytes up
// to the usable processors.
std::size_t defaultReaders(std::uint64_t bytes);

} // namespace ado
