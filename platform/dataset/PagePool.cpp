/*
 * Hands out page ranges and keeps the ones given back, so that later buffers can reuse them. A
 * request is met from the kept ranges of its use, then for a block of kLargeBuffer bytes from
 * pages made ready in advance, and last from a fresh mapping. Giving back joins neighbours and
 * then unmaps the smallest ranges until the kept bytes fit under the peak ever in use. One mutex
 * guards the shared maps and counters, and take() and prepare() let go of it while they map
 * memory.
 */
#include "PagePool.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

namespace ds::pages {
namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;

// Rounds up to whole pages, and to one page for 0, as a mapping cannot be empty. With 4096-byte
// pages, 1 gives 4096 and 4097 gives 8192.
std::size_t pageRounded(std::size_t bytes)
{
    static const std::size_t page = std::size_t(::sysconf(_SC_PAGESIZE));
    return (std::max<std::size_t>(bytes, 1) + page - 1) / page * page;
}

// Fresh pages written in at once where the kernel can (Linux 5.14 on), else one by one.
bool populate(char* data, std::size_t bytes)
{
    if (::madvise(data, bytes, MADV_POPULATE_WRITE) == 0)
        return true;
    // On other errors the pages could not be had, and writing to them by hand would meet the same
    // trouble with no error to return.
    if (errno != EINVAL) // EINVAL: a kernel without it
        return false;
    // One write makes a whole page resident; volatile keeps the compiler from dropping writes that
    // nothing reads.
    const std::size_t page = pageRounded(1);
    for (std::size_t at = 0; at < bytes; at += page)
        static_cast<volatile char*>(data)[at] = 0;
    return true;
}

class Pool {
public:
    // The contents are unspecified: a fresh mapping is zeroed, but a kept range still holds what
    // its last user wrote.
    Range take(std::size_t bytes, Use use)
    {
        bytes = pageRounded(bytes);
        {
            const std::lock_guard lock(mutex_);
            Ranges& kept = kept_[int(use)];
            const auto largest = std::max_element(kept.begin(), kept.end(),
                                                  [](const auto& a, const auto& b) { return a.second < b.second; });
            // If the largest range is too small, none will do. From 8 MiB kept, a request for 3
            // MiB gets all 8 when growing; as a block it gets 3, and 5 stay kept.
            if (largest != kept.end() && largest->second >= bytes) {
                Range range{largest->first, use == Use::Growing ? largest->second : bytes};
                const std::size_t left = largest->second - range.size;
                kept.erase(largest);
                if (left > 0)
                    kept.emplace(range.data + range.size, left);
                keptBytes_ -= range.size;
                used(range.size);
                return range;
            }
            if (use == Use::Blocks && bytes == kLargeBuffer && !prepared_.empty()) {
                char* const data = prepared_.back();
                // Inserted before the pop, so that if the insert throws the block is still listed
                // as prepared.
                preparedOut_.insert(data);
                prepared_.pop_back();
                preparedBytes_ -= bytes;
                used(bytes);
                return Range{data, bytes};
            }
        }
        void* mapped = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (mapped == MAP_FAILED)
            throw std::bad_alloc();
        // Fewer, larger pages: fewer faults and fewer address translations to miss.
        if (bytes >= kHugePage)
            ::madvise(mapped, bytes, MADV_HUGEPAGE);
        // Taken again just for the counters, so that other threads do not wait on the mapping
        // calls above.
        const std::lock_guard lock(mutex_);
        used(bytes);
        return Range{static_cast<char*>(mapped), bytes};
    }

    void grow(Range& range, std::size_t bytes)
    {
        bytes = pageRounded(bytes);
        if (bytes <= range.size)
            return;
        // The kernel moves the pages rather than copying them; a range made of two
        // neighbouring mappings cannot be moved so, and is copied instead.
        void* moved = ::mremap(range.data, range.size, bytes, MREMAP_MAYMOVE);
        // No lock is held here, since take() and give() each lock the mutex, which is not
        // recursive. If take() throws, `range` is still the caller's old one, unchanged.
        if (moved == MAP_FAILED) {
            const Range larger = take(bytes, Use::Growing);
            std::memcpy(larger.data, range.data, range.size);
            give(range, Use::Growing);
            range = larger;
            return;
        }
        const std::lock_guard lock(mutex_);
        used(bytes - range.size);
        range = Range{static_cast<char*>(moved), bytes};
    }

    // With 4096-byte pages, cutting a 1 MiB block to 300000 bytes leaves it 74 pages, 303104
    // bytes, and 745472 go back to the pool.
    void shrink(Range& range, std::size_t bytes, Use use)
    {
        bytes = pageRounded(bytes);
        if (bytes >= range.size)
            return;
        const Range rest{range.data + bytes, range.size - bytes};
        bool prepared = false;
        if (use == Use::Blocks) {
            const std::lock_guard lock(mutex_);
            prepared = preparedOut_.count(range.data) > 0;
        }
        // Pages made ready are resident whether written or not; those the block does not need go.
        if (prepared)
            ::madvise(rest.data, rest.size, MADV_DONTNEED);
        // The rest starts inside the block, so the block's own entry in preparedOut_ stays until
        // the block itself is given back.
        give(rest, use);
        range.size = bytes;
    }

    void give(Range range, Use use)
    {
        if (!range.data || range.size == 0)
            return;
        const std::lock_guard lock(mutex_);
        inUse_ -= range.size;
        if (use == Use::Blocks)
            preparedOut_.erase(range.data);
        // Joined with its neighbours first, so the trimming below sees the merged sizes. With a
        // peak of 8 MiB and separate ranges of 3 and 6 MiB kept, the 3 goes and the 6 stays.
        keep(kept_[int(use)], range);
        // Kept at most as much as was ever in use at once; the smallest ranges go first.
        while (keptBytes_ > peakInUse_) {
            // Null until a first range has been seen; `smallest` may be read only once this is
            // set.
            Ranges* from = nullptr;
            Ranges::iterator smallest;
            for (Ranges& kept : kept_)
                for (auto it = kept.begin(); it != kept.end(); ++it)
                    if (!from || it->second < smallest->second) {
                        from = &kept;
                        smallest = it;
                    }
            if (!from)
                break;
            ::munmap(smallest->first, smallest->second);
            keptBytes_ -= smallest->second;
            from->erase(smallest);
        }
    }

    std::size_t keptBytes()
    {
        const std::lock_guard lock(mutex_);
        return keptBytes_;
    }

    // Makes one block per call. With `bytes` at 2.5 MiB and none taken meanwhile, two calls can
    // succeed and the third returns false, as a third block would pass the limit.
    bool prepare(std::size_t bytes) noexcept
    {
        {
            const std::lock_guard lock(mutex_);
            if (preparedBytes_ + kLargeBuffer > bytes || keptForBlocks())
                return false;
        }
        // Mapped and populated without the lock, so threads taking blocks are not held up by the
        // page faults.
        char* const mapped = static_cast<char*>(
            ::mmap(nullptr, kLargeBuffer, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        if (mapped == MAP_FAILED)
            return false;
        if (populate(mapped, kLargeBuffer)) {
            // The list may need memory to grow, and nothing may leave a noexcept function: on
            // failure the mapping is undone below. The count follows the push, so it stays right.
            try {
                const std::lock_guard lock(mutex_);
                prepared_.push_back(mapped);
                preparedBytes_ += kLargeBuffer;
                return true;
            } catch (const std::bad_alloc&) {
            }
        }
        ::munmap(mapped, kLargeBuffer);
        return false;
    }

    void dropPrepared() noexcept
    {
        std::vector<char*> dropped;
        {
            const std::lock_guard lock(mutex_);
            // Swapped out under the lock and unmapped after it. Blocks already taken have left
            // this list and are not touched.
            dropped.swap(prepared_);
            preparedBytes_ = 0;
        }
        for (char* data : dropped)
            ::munmap(data, kLargeBuffer);
    }

    std::size_t preparedBytes()
    {
        const std::lock_guard lock(mutex_);
        return preparedBytes_;
    }

private:
    // The caller holds mutex_, as for used() and keep().
    bool keptForBlocks() const
    {
        const Ranges& kept = kept_[int(Use::Blocks)];
        return std::any_of(kept.begin(), kept.end(), [](const auto& range) { return range.second >= kLargeBuffer; });
    }

    void used(std::size_t bytes)
    {
        inUse_ += bytes;
        peakInUse_ = std::max(peakInUse_, inUse_);
    }

    // Neighbouring ranges join, so that blocks given back one by one make a large buffer again.
    using Ranges = std::map<char*, std::size_t>; // by address

    // Looks at the neighbour on each side. With 0x1000 bytes kept at 0x1000 and at 0x3000, giving
    // back 0x1000 bytes at 0x2000 leaves one range of 0x3000 bytes at 0x1000.
    void keep(Ranges& kept, Range range)
    {
        // Counted before joining, as the neighbours' bytes are in the total already.
        keptBytes_ += range.size;
        auto next = kept.lower_bound(range.data);
        if (next != kept.begin()) {
            const auto previous = std::prev(next);
            if (previous->first + previous->second == range.data) {
                range = Range{previous->first, previous->second + range.size};
                // Erasing from a map leaves iterators to other entries valid, so `next` can still
                // be used.
                kept.erase(previous);
            }
        }
        if (next != kept.end() && range.data + range.size == next->first) {
            range.size += next->second;
            kept.erase(next);
        }
        kept.emplace(range.data, range.size);
    }

    std::mutex mutex_;
    Ranges kept_[2]; // one for each Use
    std::size_t keptBytes_ = 0;
    // Bytes taken and not yet given back; prepared blocks count only once taken.
    std::size_t inUse_ = 0;
    // Never falls, and is the limit for keptBytes_.
    std::size_t peakInUse_ = 0;
    std::vector<char*> prepared_; // ranges of kLargeBuffer bytes, populated, not taken
    std::size_t preparedBytes_ = 0;
    std::set<char*> preparedOut_; // blocks taken from them, by their start
};

// Never destroyed: buffers in static objects may give their pages back after it would be.
Pool& pool()
{
    static Pool* const instance = new Pool;
    return *instance;
}

} // namespace

Range take(std::size_t bytes, Use use) { return pool().take(bytes, use); }
void grow(Range& range, std::size_t bytes) { pool().grow(range, bytes); }
void shrink(Range& range, std::size_t bytes, Use use) { pool().shrink(range, bytes, use); }
void give(Range range, Use use) { pool().give(range, use); }
std::size_t keptBytes() { return pool().keptBytes(); }
bool prepareBlocks(std::size_t bytes) noexcept { return pool().prepare(bytes); }
void dropPreparedBlocks() noexcept { pool().dropPrepared(); }
std::size_t preparedBytes() { return pool().preparedBytes(); }

} // namespace ds::pages
