#include "RowidRanges.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace ado::sqlite {
namespace {

// The file format's b-tree page kinds.
constexpr unsigned char kInteriorTable = 0x05;
constexpr unsigned char kLeafTable = 0x0D;
// Enough subtrees that parts of them come out even; no more pages than this read for them.
constexpr std::size_t kWantedSubtrees = 512;
constexpr std::size_t kMaxPagesRead = 1024;

// The database file read through the engine's own handle of it. A descriptor of
// our own would do, until it closed: on Linux that drops every lock the process
// holds on the file, the engine's included, and another program would then take
// the file, or its write-ahead log, for its own.
class File {
public:
    explicit File(sqlite3* db)
    {
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file_) != SQLITE_OK || !file_
            || !file_->pMethods)
            file_ = nullptr;
    }

    bool read(std::uint64_t offset, unsigned char* out, std::size_t bytes) const
    {
        return file_ && file_->pMethods->xRead(file_, out, int(bytes), sqlite3_int64(offset)) == SQLITE_OK;
    }
    // Whole pages the file holds now (a page in a write-ahead log only is not among them).
    std::uint32_t pages(std::uint32_t pageSize) const
    {
        sqlite3_int64 size = 0;
        if (!file_ || file_->pMethods->xFileSize(file_, &size) != SQLITE_OK || size < 0)
            return 0;
        return std::uint32_t(std::min<std::uint64_t>(std::uint64_t(size) / pageSize, UINT32_MAX));
    }

private:
    sqlite3_file* file_ = nullptr;
};

std::uint32_t bigEndian(const unsigned char* in, int bytes)
{
    std::uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = value << 8 | in[i];
    return value;
}

// The format's varint: big-endian groups of seven bits, the ninth byte whole.
// Nothing when it runs past `end`.
std::optional<std::int64_t> varint(const unsigned char* in, const unsigned char* end)
{
    std::uint64_t value = 0;
    for (int i = 0; i < 9; ++i) {
        if (in + i >= end)
            return std::nullopt;
        if (i == 8)
            return std::int64_t(value << 8 | in[i]);
        value = value << 7 | (in[i] & 0x7F);
        if (in[i] < 0x80)
            return std::int64_t(value);
    }
    return std::nullopt;
}

struct Subtree {
    std::uint32_t page;
    std::optional<std::int64_t> upper; // the largest rowid it may hold; none for the last
};

struct Layout {
    std::uint32_t pageSize = 0;
    std::uint32_t usable = 0;
    std::uint32_t pageCount = 0;
};

// The children of an interior table page in key order; nothing for a leaf, for
// another kind of page, or for anything that does not hold together.
std::optional<std::vector<Subtree>> children(const File& file, const Layout& layout, const Subtree& node,
                                             std::vector<unsigned char>& page, bool& leaf)
{
    leaf = false;
    if (!file.read(std::uint64_t(node.page - 1) * layout.pageSize, page.data(), layout.pageSize))
        return std::nullopt;
    const unsigned char* const data = page.data();
    const unsigned char* const end = data + layout.usable;
    if (data[0] == kLeafTable) {
        leaf = true;
        return std::nullopt;
    }
    if (data[0] != kInteriorTable)
        return std::nullopt;
    const std::uint32_t cells = bigEndian(data + 3, 2);
    if (cells == 0 || 12 + 2 * std::size_t(cells) > layout.usable)
        return std::nullopt;
    std::vector<Subtree> found;
    found.reserve(cells + 1);
    for (std::uint32_t i = 0; i < cells; ++i) {
        const std::uint32_t offset = bigEndian(data + 12 + 2 * i, 2);
        if (offset < 12 || std::size_t(offset) + 5 > layout.usable)
            return std::nullopt;
        const std::uint32_t child = bigEndian(data + offset, 4);
        const std::optional<std::int64_t> key = varint(data + offset + 4, end);
        if (!key || child < 2 || child > layout.pageCount || (!found.empty() && *key <= *found.back().upper)
            || (node.upper && *key > *node.upper))
            return std::nullopt;
        found.push_back({child, key});
    }
    const std::uint32_t rightmost = bigEndian(data + 8, 4);
    if (rightmost < 2 || rightmost > layout.pageCount)
        return std::nullopt;
    found.push_back({rightmost, node.upper});
    return found;
}

} // namespace

RowidSplit::RowidSplit(sqlite3* db, std::uint32_t rootPage)
{
    const File file(db);
    unsigned char header[100];
    if (!file.read(0, header, sizeof header))
        return;
    Layout layout;
    layout.pageSize = bigEndian(header + 16, 2);
    if (layout.pageSize == 1)
        layout.pageSize = 65536;
    if (layout.pageSize < 512 || layout.pageSize > 65536 || (layout.pageSize & (layout.pageSize - 1)) != 0
        || header[20] >= layout.pageSize - 480)
        return;
    layout.usable = layout.pageSize - header[20];
    layout.pageCount = file.pages(layout.pageSize);
    if (rootPage < 2 || rootPage > layout.pageCount)
        return;

    // Level by level, so that the subtrees of one level are of about one size.
    std::vector<unsigned char> page(layout.pageSize);
    std::vector<Subtree> level{{rootPage, std::nullopt}};
    std::size_t pagesRead = 0;
    std::uint64_t pagesPerSubtree = 1;
    bool reachedLeaves = false;
    while (level.size() < kWantedSubtrees && !reachedLeaves) {
        std::vector<Subtree> below;
        for (const Subtree& node : level) {
            bool leaf = false;
            std::optional<std::vector<Subtree>> found = children(file, layout, node, page, leaf);
            ++pagesRead;
            if (leaf && &node == &level.front()) {
                reachedLeaves = true;
                break;
            }
            if (!found || pagesRead > kMaxPagesRead)
                return; // no keys to trust
            below.insert(below.end(), found->begin(), found->end());
        }
        if (reachedLeaves)
            break;
        level = std::move(below);
    }
    // Below the level reached, the first subtree's fan-out down to its leaves stands for all of them.
    for (Subtree node = level.front(); !reachedLeaves;) {
        bool leaf = false;
        std::optional<std::vector<Subtree>> found = children(file, layout, node, page, leaf);
        if (leaf)
            break;
        if (!found || ++pagesRead > kMaxPagesRead)
            return;
        pagesPerSubtree *= found->size();
        node = found->front();
    }
    for (const Subtree& node : level)
        if (node.upper)
            keys_.push_back(*node.upper);
    estimatedBytes_ = std::uint64_t(level.size()) * pagesPerSubtree * layout.pageSize;
}

std::vector<RowidRange> RowidSplit::ranges(std::size_t parts) const
{
    constexpr std::int64_t kFirst = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kLast = std::numeric_limits<std::int64_t>::max();
    const std::size_t subtrees = keys_.size() + 1;
    parts = std::clamp<std::size_t>(parts, 1, subtrees);
    std::vector<RowidRange> result;
    result.reserve(parts);
    std::int64_t first = kFirst;
    for (std::size_t part = 1; part < parts; ++part) {
        // The part ends with subtree (part * subtrees / parts) - 1, whose keys go up to its bound.
        const std::int64_t last = keys_[part * subtrees / parts - 1];
        if (last == kLast)
            break;
        result.push_back({first, last});
        first = last + 1;
    }
    result.push_back({first, kLast});
    return result;
}

std::vector<RowidRange> RowidSplit::evenRanges(std::int64_t smallest, std::int64_t largest, std::size_t parts)
{
    constexpr std::int64_t kFirst = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kLast = std::numeric_limits<std::int64_t>::max();
    std::vector<RowidRange> result;
    if (parts <= 1 || largest <= smallest) {
        result.push_back({kFirst, kLast});
        return result;
    }
    // In unsigned arithmetic, so that the widest span of rowids does not overflow.
    const std::uint64_t span = std::uint64_t(largest) - std::uint64_t(smallest);
    if (span < parts)
        parts = std::size_t(span + 1);
    std::int64_t first = kFirst;
    for (std::size_t part = 1; part < parts; ++part) {
        const std::uint64_t offset = span / parts * part + (span % parts) * part / parts;
        const std::int64_t last = std::int64_t(std::uint64_t(smallest) + offset);
        result.push_back({first, last});
        first = last + 1;
    }
    result.push_back({first, kLast});
    return result;
}

} // namespace ado::sqlite
