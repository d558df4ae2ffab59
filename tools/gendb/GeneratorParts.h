#pragma once
// Pieces shared by the generators of each item shape.
#include "ItemRow.h"
#include "SplitMix64.h"

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace gendb::parts {

using Pool = std::span<const std::string_view>;

inline std::string_view pick(SplitMix64& rng, Pool pool)
{
    return pool[rng.below(pool.size())];
}

// Appends `value` in decimal, zero-padded to at least `width` digits.
inline void appendNumber(std::string& out, std::uint64_t value, std::size_t width)
{
    char digits[20];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    const auto length = static_cast<std::size_t>(end - digits);
    if (length < width)
        out.append(width - length, '0');
    out.append(digits, length);
}

// The value made a text, emptied; its storage is kept for reuse.
inline std::string& textOf(std::optional<std::string>& value)
{
    if (!value)
        value.emplace();
    value->clear();
    return *value;
}

inline void assignParts(std::optional<std::string>& value, std::initializer_list<std::string_view> parts)
{
    std::string& text = textOf(value);
    for (std::string_view part : parts)
        text.append(part);
}

} // namespace gendb::parts
