#pragma once
#include "gendb/ItemShape.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

namespace bench {

// The generated database of `rows` items in `shape` (seed 1) in the cache folder:
// FOLDER/items-SHAPE-ROWS.mdb, made on first use and kept. `making` is called before
// one is made. Throws BenchError naming the folder or file on a failure.
std::filesystem::path cachedDatabase(const std::filesystem::path& folder, gendb::ItemShape shape, std::size_t rows,
                                     const std::function<void(const std::string& what)>& making);

struct CleanedCache {
    std::size_t files = 0;
    std::uint64_t bytes = 0;
};

// Removes the databases cachedDatabase made in `folder`, and their unfinished temporary
// files; nothing else. A folder that is not there holds none.
CleanedCache cleanCache(const std::filesystem::path& folder);

} // namespace bench
