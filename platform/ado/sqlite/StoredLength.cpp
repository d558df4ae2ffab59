#include "StoredLength.h"

#include "core/CodePage.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace ado::sqlite {
namespace {

// Whether a continuation byte (10xxxxxx) stands where no lead byte went before
// it, which length() counts as a character of its own. The first such byte
// always follows an ASCII byte or starts the text, so that is what is looked
// for, eight bytes at a time.
bool hasStrayContinuation(std::string_view text)
{
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    std::uint64_t asciiBefore = 0x80; // the start counts as after an ASCII byte
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, 8);
        const std::uint64_t continuation = word & ~(word << 1) & kHighBits;
        const std::uint64_t ascii = ~word & kHighBits;
        if (continuation & ((ascii << 8) | asciiBefore))
            return true;
        asciiBefore = ascii >> 56;
    }
    bool afterAscii = asciiBefore != 0;
    for (; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte & 0xC0) == 0x80 && afterAscii)
            return true;
        afterAscii = byte < 0x80;
    }
    return false;
}

// length()'s own count: a byte of 0xC0 or above swallows the continuation bytes after it.
std::size_t countAsSqlite(std::string_view text)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++count) {
        const auto byte = static_cast<unsigned char>(text[i++]);
        if (byte >= 0xC0)
            while (i < text.size() && (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
                ++i;
    }
    return count;
}

} // namespace

std::size_t storedLength(sqlite3_value* value)
{
    const int type = sqlite3_value_type(value);
    if (type == SQLITE_BLOB || type == SQLITE_NULL)
        return std::size_t(sqlite3_value_bytes(value));
    // Numbers are counted in their text, which holds only ASCII.
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    const std::size_t bytes = std::size_t(sqlite3_value_bytes(value));
    if (!text)
        return bytes;
    const void* nul = std::memchr(text, 0, bytes);
    const std::string_view counted(text, nul ? std::size_t(static_cast<const char*>(nul) - text) : bytes);
    // Valid UTF-8 is counted eight bytes at a time; the rest the way SQLite walks it.
    return hasStrayContinuation(counted) ? countAsSqlite(counted) : core::utf8Length(counted);
}

} // namespace ado::sqlite
