#pragma once
#include "AsciiCase.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace core {

// Names searched afresh on every lookup, regardless of ASCII letter case. Each
// name is kept with its length and its first eight bytes folded to lower case
// as one number, and an open-addressing table keyed by that number leads to it,
// so that a search looks at one entry and compares letters only for the right
// one. Names looked up in the order they were added (a row read column after
// column) are found quicker still: the entry after the last one found is tried
// first, by its exact bytes. Equal names keep the first added. The names are
// views: their text must outlive the list.
class NameList {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    void clear()
    {
        entries_.clear();
        slots_.clear();
        next_ = 0;
    }
    void add(std::string_view name)
    {
        const bool first = find(name) == npos;
        if (!entries_.empty())
            entries_.back().following = std::uint32_t(entries_.size());
        entries_.push_back({foldedPrefix(name), name, first, 0});
        next_ = 0;
        if (entries_.size() * 2 > slots_.size())
            rebuildSlots();
        else
            place(entries_.size() - 1);
    }
    std::size_t size() const { return entries_.size(); }

    // The position of the first name equal to `name`, or npos.
    [[gnu::always_inline]] std::size_t find(std::string_view name) const
    {
        // next_ stands within the entries whenever there are any.
        if (!entries_.empty()) {
            // Only the first of equal names may be found by its bytes: a later one would hide it.
            const Entry& entry = entries_[next_];
            if (entry.first && sameBytes(entry.name, name)) {
                const std::size_t found = next_;
                next_ = entry.following;
                return found;
            }
        }
        return search(name);
    }

private:
    [[gnu::noinline]] std::size_t search(std::string_view name) const
    {
        if (entries_.empty())
            return npos;
        const std::uint64_t prefix = foldedPrefix(name);
        for (std::size_t slot = slotOf(prefix, name.size());; slot = (slot + 1) & (slots_.size() - 1)) {
            const std::uint32_t taken = slots_[slot];
            if (taken == 0)
                return npos;
            const Entry& entry = entries_[taken - 1];
            if (entry.prefix == prefix && entry.name.size() == name.size()
                && (name.size() <= 8 || sameTextAscii(entry.name.substr(8), name.substr(8)))) {
                next_ = entry.following;
                return taken - 1;
            }
        }
    }

    struct Entry {
        std::uint64_t prefix;
        std::string_view name;
        bool first; // no equal name stands before it
        std::uint32_t following; // the next entry's position, the first's after the last
    };

    // Equal bytes, looked at a word at a time without reading past either name.
    [[gnu::always_inline]] static bool sameBytes(std::string_view a, std::string_view b)
    {
        const std::size_t n = a.size();
        if (n != b.size())
            return false;
        if (n >= 8 && n <= 16) {
            std::uint64_t a0, a1, b0, b1;
            std::memcpy(&a0, a.data(), 8);
            std::memcpy(&b0, b.data(), 8);
            std::memcpy(&a1, a.data() + n - 8, 8);
            std::memcpy(&b1, b.data() + n - 8, 8);
            return ((a0 ^ b0) | (a1 ^ b1)) == 0;
        }
        if (n >= 4 && n < 8) {
            std::uint32_t a0, a1, b0, b1;
            std::memcpy(&a0, a.data(), 4);
            std::memcpy(&b0, b.data(), 4);
            std::memcpy(&a1, a.data() + n - 4, 4);
            std::memcpy(&b1, b.data() + n - 4, 4);
            return ((a0 ^ b0) | (a1 ^ b1)) == 0;
        }
        return n == 0 || std::memcmp(a.data(), b.data(), n) == 0;
    }

    // The first eight bytes (zeros past the end) with 'A'..'Z' turned to 'a'..'z', all at once.
    static std::uint64_t foldedPrefix(std::string_view name)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(name.data());
        const std::size_t n = name.size();
        std::uint64_t bytes = 0;
        if (n >= 8) {
            std::memcpy(&bytes, p, 8);
        } else if (n >= 4) { // two loads that overlap in the middle
            std::uint32_t low, high;
            std::memcpy(&low, p, 4);
            std::memcpy(&high, p + n - 4, 4);
            bytes = low | (std::uint64_t(high) << (8 * (n - 4)));
        } else if (n > 0) {
            bytes = p[0] | (std::uint64_t(p[n / 2]) << (8 * (n / 2))) | (std::uint64_t(p[n - 1]) << (8 * (n - 1)));
        }
        constexpr std::uint64_t ones = 0x0101010101010101ULL;
        const std::uint64_t low7 = bytes & (0x7F * ones);
        const std::uint64_t aboveZ = low7 + (0x7F - 'Z') * ones; // high bit: byte > 'Z'
        const std::uint64_t fromA = low7 + (0x80 - 'A') * ones;  // high bit: byte >= 'A'
        const std::uint64_t upper = (fromA ^ aboveZ) & ~bytes & (0x80 * ones);
        return bytes | (upper >> 2);
    }

    std::size_t slotOf(std::uint64_t prefix, std::size_t length) const
    {
        // The top bits of the product depend on every byte of the name's start.
        const std::uint64_t mixed = (prefix ^ std::uint64_t(length)) * 0x9E3779B97F4A7C15ULL;
        return std::size_t(mixed >> slotShift_);
    }
    // Entries are placed in the order they were added, so the first of equal names is found first.
    void place(std::size_t index)
    {
        std::size_t slot = slotOf(entries_[index].prefix, entries_[index].name.size());
        while (slots_[slot] != 0)
            slot = (slot + 1) & (slots_.size() - 1);
        slots_[slot] = std::uint32_t(index + 1);
    }
    void rebuildSlots()
    {
        std::size_t size = 16;
        slotShift_ = 60;
        while (size < entries_.size() * 4) {
            size *= 2;
            --slotShift_;
        }
        slots_.assign(size, 0);
        for (std::size_t i = 0; i < entries_.size(); ++i)
            place(i);
    }

    std::vector<Entry> entries_;
    std::vector<std::uint32_t> slots_; // index + 1 into entries_, 0 for a free slot
    unsigned slotShift_ = 60;          // 64 minus the bits of a slot number
    mutable std::size_t next_ = 0;     // the entry after the last one found
};

} // namespace core
