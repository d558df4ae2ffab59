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
// as one number, side by side in one small array, so that a search rejects a
// wrong name with one comparison and compares letters only for the right one.
// The names are views: their text must outlive the list.
class NameList {
public:
    static constexpr std::size_t npos = static_cast<std::size_t>(-1);

    void clear() { entries_.clear(); }
    void add(std::string_view name) { entries_.push_back({foldedPrefix(name), name}); }
    std::size_t size() const { return entries_.size(); }

    // The position of the first name equal to `name`, or npos.
    std::size_t find(std::string_view name) const
    {
        const std::uint64_t prefix = foldedPrefix(name);
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            const Entry& entry = entries_[i];
            if (entry.prefix == prefix && entry.name.size() == name.size()
                && (name.size() <= 8 || sameTextAscii(entry.name.substr(8), name.substr(8))))
                return i;
        }
        return npos;
    }

private:
    struct Entry {
        std::uint64_t prefix;
        std::string_view name;
    };

    // The first eight bytes (zeros past the end) with 'A'..'Z' turned to 'a'..'z', all at once.
    static std::uint64_t foldedPrefix(std::string_view name)
    {
        std::uint64_t bytes = 0;
        std::memcpy(&bytes, name.data(), name.size() < 8 ? name.size() : 8);
        constexpr std::uint64_t ones = 0x0101010101010101ULL;
        const std::uint64_t low7 = bytes & (0x7F * ones);
        const std::uint64_t aboveZ = low7 + (0x7F - 'Z') * ones; // high bit: byte > 'Z'
        const std::uint64_t fromA = low7 + (0x80 - 'A') * ones;  // high bit: byte >= 'A'
        const std::uint64_t upper = (fromA ^ aboveZ) & ~bytes & (0x80 * ones);
        return bytes | (upper >> 2);
    }

    std::vector<Entry> entries_;
};

} // namespace core
