#pragma once
#include <cstddef>
#include <cstdint>
#include <sqlite3.h>
#include <vector>

namespace ado::sqlite {

// Rowids from `first` to `last`, both included.
struct RowidRange {
    std::int64_t first;
    std::int64_t last;
};

// Where a table's rowids divide it into parts of about equal size, read from the
// top levels of its b-tree: each key there bounds a subtree of about as many
// pages as its neighbours. Read straight from the file, they are a hint: a page
// that is stale (changed in a write-ahead log not yet copied back) or damaged
// makes the parts less even, never wrong, since the ranges always cover every rowid.
class RowidSplit {
public:
    // Reads the b-tree of the table at `rootPage` in the main database file of `db`,
    // through the engine's own handle of the file; with nothing readable there, it
    // knows no keys and no size.
    RowidSplit(sqlite3* db, std::uint32_t rootPage);

    // The table's size in bytes as its pages suggest; 0 when unknown.
    std::uint64_t estimatedBytes() const { return estimatedBytes_; }
    // At most `parts` ranges, in rowid order, that together cover every rowid.
    // Fewer when the b-tree's top levels give fewer keys.
    std::vector<RowidRange> ranges(std::size_t parts) const;
    // `parts` ranges of equal width from `smallest` to `largest`, for a table whose
    // b-tree gave no keys: even only where its rowids are.
    static std::vector<RowidRange> evenRanges(std::int64_t smallest, std::int64_t largest, std::size_t parts);

private:
    std::vector<std::int64_t> keys_; // ascending: subtree i holds the rowids up to keys_[i], the last all above
    std::uint64_t estimatedBytes_ = 0;
};

} // namespace ado::sqlite
