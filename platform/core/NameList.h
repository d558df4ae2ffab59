#pragma once
#include "AsciiCase.h"
#include "Invariant.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

namespace core {

// Names searched afresh on every lookup, regardless of ASCII letter case, each
// leading to the item it was added with. Each
// name is kept with its length and its first eight bytes folded to lower case
// as one number, and an open-addressing table keyed by that number leads to it,
// so that a search looks at one entry and compares letters only for the right
// one. Names looked up in the same order again and again (a row read column
// after column, in whatever order the columns stand) are found quicker still:
// each entry remembers the one looked up after it last time, which is tried
// first, by its exact bytes. Equal names keep the first added. The names are
// views: their text must outlive the list. Entries point at each other, so a
// list is neither copied nor moved.
template <typename Item> class NameList {
public:
    NameList() = default;
    NameList(const NameList&) = delete;
    NameList& operator=(const NameList&) = delete;

    void clear()
    {
        entries_.clear();
        slots_.clear();
        forget();
    }
    // `item` is never null: a lookup's null is a name not there.
    void add(std::string_view name, Item* item)
    {
        ITEMLOAD_CHECK(item != nullptr);
        const bool first = search(name) == nullptr;
        const Entry* const before = entries_.data();
        entries_.push_back({first ? name.size() : kNever, 0, 0, name, foldedPrefix(name), item, nullptr});
        quickWords(name.data(), name.size(), entries_.back().head, entries_.back().tail);
        if (entries_.data() != before) {
            for (std::size_t i = 0; i + 1 < entries_.size(); ++i)
                entries_[i].following = &entries_[i + 1];
        } else if (entries_.size() > 1) {
            entries_[entries_.size() - 2].following = &entries_.back();
        }
        entries_.back().following = &entries_.front();
        forget();
        if (entries_.size() * 2 > slots_.size())
            rebuildSlots();
        else
            place(entries_.size() - 1);
    }
    std::size_t size() const { return entries_.size(); }

    // The item of the first name equal to `name`, or nullptr.
    [[gnu::always_inline]] Item* find(std::string_view name) const
    {
        // Only the first of equal names has its size as quickSize: a later one would hide it.
        const Entry& entry = *last_->following;
        if (entry.quickSize == name.size() && sameBytes(entry, name)) [[likely]] {
            last_ = &entry;
            if (entry.item == nullptr) // never (see add), so a caller's test for null goes too
                __builtin_unreachable();
            return entry.item;
        }
        const Entry* found = search(name);
        return found ? found->item : nullptr;
    }

private:
    static constexpr std::size_t kNever = static_cast<std::size_t>(-1); // the size of no name

    struct Entry {
        std::size_t quickSize; // the name's size, or kNever when an equal name stands before it
        std::uint64_t head, tail; // the name's bytes as sameBytes reads them (quickWords)
        std::string_view name;
        std::uint64_t prefix;
        Item* item;
        // The entry looked up after this one last time; at first the next one added,
        // the first after the last.
        mutable const Entry* following;
    };

    [[gnu::noinline]] const Entry* search(std::string_view name) const
    {
        if (entries_.empty())
            return nullptr;
        const std::uint64_t prefix = foldedPrefix(name);
        for (std::size_t slot = slotOf(prefix, name.size());; slot = (slot + 1) & (slots_.size() - 1)) {
            const std::uint32_t taken = slots_[slot];
            if (taken == 0)
                return nullptr;
            const Entry& entry = entries_[taken - 1];
            if (entry.prefix == prefix && entry.name.size() == name.size()
                && (name.size() <= 8 || sameTextAscii(entry.name.substr(8), name.substr(8)))) {
                last_->following = &entry;
                last_ = &entry;
                return &entry;
            }
        }
    }

    // The bytes of a name of 4 to 16 bytes in two words that overlap in the
    // middle (8-byte ones from 8 bytes on, else 4-byte ones); zeros for others.
    [[gnu::always_inline]] static void quickWords(const char* p, std::size_t n, std::uint64_t& head,
                                                  std::uint64_t& tail)
    {
        if (n - 8 <= 8) {
            std::memcpy(&head, p, 8);
            std::memcpy(&tail, p + n - 8, 8);
        } else if (n - 4 < 4) {
            std::uint32_t h, t;
            std::memcpy(&h, p, 4);
            std::memcpy(&t, p + n - 4, 4);
            head = h;
            tail = t;
        } else {
            head = tail = 0;
        }
    }

    // The entry's name and `name`, of the same size, have equal bytes; read a
    // word at a time without reading past `name`.
    [[gnu::always_inline]] static bool sameBytes(const Entry& entry, std::string_view name)
    {
        const std::size_t n = name.size();
        if (n - 4 <= 12) {
            std::uint64_t head, tail;
            quickWords(name.data(), n, head, tail);
            return ((head ^ entry.head) | (tail ^ entry.tail)) == 0;
        }
        return n == 0 || std::memcmp(entry.name.data(), name.data(), n) == 0;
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
    // The next lookup is tried against the first entry, and follows no other.
    void forget()
    {
        start_.following = entries_.empty() ? &kNoEntry : &entries_.front();
        last_ = &start_;
    }

    // What the quick way tries in an empty list: no name has its size.
    inline static const Entry kNoEntry{kNever, 0, 0, {}, 0, nullptr, nullptr};

    std::vector<Entry> entries_;
    std::vector<std::uint32_t> slots_; // index + 1 into entries_, 0 for a free slot
    unsigned slotShift_ = 60;          // 64 minus the bits of a slot number
    // Before the first entry looked up: what it leads to is tried first after a clear.
    Entry start_{kNever, 0, 0, {}, 0, nullptr, &kNoEntry};
    mutable const Entry* last_ = &start_; // the last one found; what it leads to is tried first
};

} // namespace core
