/*
 * Chooses the keys at which a table's primary key is cut into parts. partStarts asks for the
 * smallest and largest key, then goes by the key's type: integers are stepped by arithmetic alone,
 * while texts and byte strings are turned into numbers, stepped, turned back and put in order by
 * the server. Where that gives too few keys, or the type is another, the index is walked instead.
 * Queries run one after another on the caller's connection, and the results are SQL literals that
 * go straight into later statements.
 */
#include "KeyRanges.h"

#include "core/NumberText.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>

namespace ado::mariadb {
namespace {

// Positions after the common beginning of the smallest and largest key that the steps go
// through, at most; fewer where the units seen there are many.
constexpr std::size_t kMostStepPositions = 16;
// At 2^100 a distance between two keys still leaves 28 of the 128 bits free, enough to multiply it
// by a part number below 2^28.
constexpr unsigned __int128 kMostSteps = static_cast<unsigned __int128>(1) << 100;

bool isOneOf(const std::string& type, std::initializer_list<std::string_view> types)
{
    return std::find(types.begin(), types.end(), type) != types.end();
}

// These names go into the SQL without quotes, so one with other characters, or an empty one, makes
// the key unusable for stepping.
bool isNameOfCharsetOrCollation(const std::string& name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// A hexadecimal literal carries quotes, backslashes and zero bytes without escaping: the key a1
// becomes x'6131'.
std::string hex(std::string_view bytes)
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "x'";
    for (const unsigned char byte : bytes) {
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0xF];
    }
    return text + "'";
}

// Appends the code points of `text`; false on a lead byte from 0x80 to 0xBF or a sequence cut off
// at the end, and then `points` may hold the characters before it.
bool decodeUtf8(std::string_view text, std::vector<std::uint32_t>& points)
{
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three,
        // 0x07 for four. So C3 A9 gives 3, then 3 * 64 + 0x29 = 0xE9.
        std::uint32_t point = length == 1 ? lead : lead & (0x3F >> (length - 1));
        for (std::size_t k = 1; k < length; ++k)
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        points.push_back(point);
        i += length;
    }
    return true;
}

// Stepping is plain arithmetic on code points, so it can land between two real characters, on a
// surrogate as well; such a point moves up to the next one that can be encoded.
void appendUtf8(std::string& text, std::uint32_t point)
{
    if (point >= 0xD800 && point <= 0xDFFF)
        point = 0xE000; // no surrogates in UTF-8
    if (point < 0x80) {
        text += char(point);
    } else if (point < 0x800) {
        text += char(0xC0 | (point >> 6));
        text += char(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        text += char(0xE0 | (point >> 12));
        text += char(0x80 | ((point >> 6) & 0x3F));
        text += char(0x80 | (point & 0x3F));
    } else {
        text += char(0xF0 | (point >> 18));
        text += char(0x80 | ((point >> 12) & 0x3F));
        text += char(0x80 | ((point >> 6) & 0x3F));
        text += char(0x80 | (point & 0x3F));
    }
}

// Keys between `low` and `high`, units (characters or bytes) as numbers: their common
// beginning, then even steps of the next positions, counted in the units seen there.
std::vector<std::vector<std::uint32_t>> steppedKeys(const std::vector<std::uint32_t>& low,
                                                    const std::vector<std::uint32_t>& high, std::size_t parts)
{
    std::size_t common = 0;
    while (common < low.size() && common < high.size() && low[common] == high[common])
        ++common;
    std::uint32_t least = UINT32_MAX;
    std::uint32_t most = 0;
    for (const auto* key : {&low, &high})
        for (std::size_t j = common; j < key->size(); ++j) {
            least = std::min(least, (*key)[j]);
            most = std::max(most, (*key)[j]);
        }
    if (least > most)
        return {};
    // Each position is a digit in this base: 0 for the end of a key, 1 for `least`, and so on up
    // to `most`. With units from '1' (49) to '9' (57) the base is 10.
    const unsigned __int128 base = std::uint64_t(most - least) + 2; // 0 for a key that ends there
    std::size_t positions = 1;
    // Takes as many positions as fit under both limits: base 10 reaches all 16, while base 2^16
    // stops at 6, since 2^96 fits under 2^100 and 2^112 does not.
    for (unsigned __int128 steps = base; positions < kMostStepPositions && steps * base <= kMostSteps; steps *= base)
        ++positions;
    const auto value = [&](const std::vector<std::uint32_t>& key) {
        unsigned __int128 number = 0;
        // A key that has ended counts as 0 in the positions left, which places it before every
        // longer key with the same beginning.
        for (std::size_t j = common; j < common + positions; ++j)
            number = number * base + (j < key.size() ? std::clamp(key[j], least, most) - least + 1 : 0);
        return number;
    };
    const unsigned __int128 from = value(low);
    const unsigned __int128 to = value(high);
    std::vector<std::vector<std::uint32_t>> keys;
    for (std::size_t part = 1; part < parts; ++part) {
        // From a1 to a9 in four parts, the first digits run from 1 to 9 and the steps fall on 3, 5
        // and 7, giving a3, a5 and a7.
        unsigned __int128 number = from + (to - from) * part / parts;
        std::array<std::uint32_t, kMostStepPositions> digits{};
        // The last position is the lowest digit, so the digits come out from back to front.
        for (std::size_t j = positions; j-- > 0;) {
            digits[j] = std::uint32_t(number % base);
            number /= base;
        }
        std::vector<std::uint32_t> key(low.begin(), low.begin() + std::ptrdiff_t(common));
        // The first 0 ends the key, and whatever digits follow it are dropped. Different steps may
        // therefore give the same key; inServerOrder removes the repeats.
        for (std::size_t j = 0; j < positions && digits[j] != 0; ++j)
            key.push_back(digits[j] - 1 + least);
        keys.push_back(std::move(key));
    }
    return keys;
}

// Steps evenly between two signed 64-bit numbers: 1 to 10 in four parts gives 3, 5 and 7. Bounds
// that do not parse as such, or a single key, give no starts, and partStarts then walks the index.
std::vector<std::string> integerStarts(const std::string& low, const std::string& high, std::size_t parts)
{
    std::int64_t from = 0;
    std::int64_t to = 0;
    if (!core::parseNumber(low, from) || !core::parseNumber(high, to) || to <= from)
        return {};
    std::vector<std::string> starts;
    std::int64_t last = from;
    for (std::size_t part = 1; part < parts; ++part) {
        // The difference of two 64-bit numbers can exceed 64 bits, hence the 128-bit arithmetic.
        const std::int64_t start = std::int64_t(from + (__int128(to) - from) * __int128(part) / __int128(parts));
        // Rounding down can repeat a start or give the smallest key itself: 1 to 3 in four parts
        // computes 1, 2 and 2, of which one 2 is kept.
        if (start > last)
            starts.push_back(std::to_string(start));
        last = std::max(last, start);
    }
    return starts;
}

// Text keys as units (characters, or the bytes of a binary key) and back, and as literals
// of the column's own character set and collation, as the server compares the key with them.
class TextKeys {
public:
    explicit TextKeys(const PlainRead& read) : read_(read), bytes_(read.keyCharset.empty()) {}

    bool usable() const
    {
        return bytes_
            || (isNameOfCharsetOrCollation(read_.keyCharset) && isNameOfCharsetOrCollation(read_.keyCollation));
    }
    bool units(const std::string& key, std::vector<std::uint32_t>& out) const
    {
        out.clear();
        if (!bytes_)
            return decodeUtf8(key, out);
        for (const unsigned char byte : key)
            out.push_back(byte);
        return true;
    }
    std::string key(const std::vector<std::uint32_t>& units) const
    {
        std::string key;
        for (const std::uint32_t unit : units) {
            if (bytes_)
                key += char(unit);
            else
                appendUtf8(key, unit);
        }
        return key;
    }
    std::string literal(const std::string& key) const
    {
        if (bytes_)
            return hex(key);
        return "CONVERT(_utf8mb4 " + hex(key) + " USING " + read_.keyCharset + ") COLLATE " + read_.keyCollation;
    }

private:
    // Held by reference, so the PlainRead must outlive this object.
    const PlainRead& read_;
    bool bytes_;
};

// One row of one value a key for each of `keys`, from `each(literal)`, a subquery.
std::vector<std::optional<std::string>> keyPerKey(ServerConnection& reader, const TextKeys& text,
                                                  const std::vector<std::string>& keys,
                                                  const std::function<std::string(const std::string&)>& each)
{
    if (keys.empty())
        return {};
    // All look-ups go in one statement, one column a key, so many keys cost a single round trip
    // and the answers stand in the order of `keys`. A look-up that finds no key gives null.
    std::string sql = "SELECT ";
    for (std::size_t i = 0; i < keys.size(); ++i)
        sql += (i == 0 ? "" : ", ") + each(text.literal(keys[i]));
    const TextRows rows = reader.rows(sql);
    return rows.size() == 1 ? rows[0] : std::vector<std::optional<std::string>>{};
}

// The keys as the server orders them for the column, each once (equal under its collation counts once).
std::vector<std::string> inServerOrder(ServerConnection& reader, const TextKeys& text,
                                       const std::vector<std::string>& keys)
{
    if (keys.empty())
        return {};
    std::string sql = "SELECT DISTINCT c FROM (";
    for (std::size_t i = 0; i < keys.size(); ++i)
        sql += (i == 0 ? "SELECT " : " UNION ALL SELECT ") + text.literal(keys[i]) + (i == 0 ? " AS c" : "");
    sql += ") s ORDER BY c";
    std::vector<std::string> ordered;
    for (const auto& row : reader.rows(sql))
        if (!row.empty() && row[0])
            ordered.push_back(*row[0]);
    return ordered;
}

// Keys stepped evenly from `low` to `high`.
std::vector<std::string> stepped(const TextKeys& text, const std::string& low, const std::string& high,
                                 std::size_t parts)
{
    std::vector<std::uint32_t> lowUnits;
    std::vector<std::uint32_t> highUnits;
    if (parts < 2 || !text.units(low, lowUnits) || !text.units(high, highUnits))
        return {};
    std::vector<std::string> keys;
    for (const auto& units : steppedKeys(lowUnits, highUnits, parts))
        keys.push_back(text.key(units));
    return keys;
}

// Keys often cluster (a few prefixes, each followed by a run of numbers): steps over the
// whole range find where the clusters begin, and steps within each then split it evenly.
std::vector<std::string> textStarts(ServerConnection& reader, const PlainRead& read, const std::string& low,
                                    const std::string& high, std::size_t parts)
{
    const TextKeys text(read);
    if (!text.usable())
        return {};
    const std::string& key = read.key;
    const std::string& table = read.table;
    // Where the clusters begin: the first key at or after each step.
    std::vector<std::string> begins = {low};
    for (const auto& found : keyPerKey(reader, text, inServerOrder(reader, text, stepped(text, low, high, parts)),
                                       [&](const std::string& literal) {
                                           return "(SELECT MIN(" + key + ") FROM " + table + " WHERE " + key
                                               + " >= " + literal + ")";
                                       }))
        if (found)
            begins.push_back(*found);
    // Several steps can find the same key. With keys A1 to A9 and X1 to X9, each step that falls
    // in the gap finds X1, so the clusters begin at A1 and X1 and end at A9 and X9.
    begins = inServerOrder(reader, text, begins);
    // Where each ends: the last key before the next begins.
    std::vector<std::string> nexts(begins.begin() + 1, begins.end());
    std::vector<std::string> ends;
    for (const auto& found : keyPerKey(reader, text, nexts, [&](const std::string& literal) {
             return "(SELECT MAX(" + key + ") FROM " + table + " WHERE " + key + " < " + literal + ")";
         }))
        ends.push_back(found.value_or(""));
    ends.push_back(high);
    // keyPerKey gives nothing when its statement does not return one row; the ends would then no
    // longer pair with the begins.
    if (ends.size() != begins.size())
        return {};
    std::vector<std::string> starts;
    // Sixteen parts over three clusters make five each: four starts inside each cluster and two
    // where clusters begin, 14 in all and within the 15 allowed. With one part each, stepped adds
    // none.
    const std::size_t each = std::max<std::size_t>(parts / begins.size(), 1);
    for (std::size_t i = 0; i < begins.size(); ++i) {
        // The first cluster begins at the smallest key, which the first part covers without a
        // lower bound.
        if (i > 0)
            starts.push_back(begins[i]);
        for (std::string& inside : stepped(text, begins[i], ends[i], each))
            starts.push_back(std::move(inside));
    }
    std::vector<std::string> literals;
    // Code point order may differ from the collation's, so the server sorts the starts once more
    // and drops equal ones; ranges built from them then neither overlap nor run backwards.
    for (const std::string& start : inServerOrder(reader, text, starts))
        literals.push_back(text.literal(start));
    return literals;
}

// Every so many rows of the index, each found from the last.
std::vector<std::string> walkedStarts(ServerConnection& reader, const PlainRead& read, std::size_t parts)
{
    // With 1000 rows and four parts the step is 250, and the starts are the 251st, 501st and 751st
    // keys. It is at least 1, as an offset of 0 would find the last start again. The row count is
    // an estimate: too high ends the walk early, too low leaves a longer last part.
    const std::uint64_t step = std::max<std::uint64_t>(read.rows / std::max<std::size_t>(parts, 1), 1);
    std::vector<std::string> starts;
    while (starts.size() + 1 < parts) {
        const TextRows next
            = reader.rows("SELECT " + read.key + " FROM " + read.table
                          + (starts.empty() ? std::string() : " WHERE " + read.key + " >= " + starts.back())
                          + " ORDER BY " + read.key + " LIMIT 1 OFFSET " + std::to_string(step));
        if (next.empty() || next[0].empty() || !next[0][0])
            break;
        starts.push_back(reader.quoted(*next[0][0]));
    }
    return starts;
}

} // namespace

// Stepped starts are kept when they number at least half of the `parts` - 1 wanted: for 12 parts,
// six are enough and five lead to the walk. An empty table has a null MIN and MAX and gives none.
std::vector<std::string> partStarts(ServerConnection& reader, const PlainRead& read, std::size_t parts)
{
    if (parts < 2)
        return {};
    const TextRows ends = reader.rows("SELECT MIN(" + read.key + "), MAX(" + read.key + ") FROM " + read.table);
    if (ends.size() != 1 || ends[0].size() != 2 || !ends[0][0] || !ends[0][1])
        return {};
    const std::string& low = *ends[0][0];
    const std::string& high = *ends[0][1];
    std::vector<std::string> starts;
    if (isOneOf(read.keyType, {"tinyint", "smallint", "mediumint", "int", "bigint"}))
        starts = integerStarts(low, high, parts);
    else if (isOneOf(read.keyType, {"char", "varchar", "binary", "varbinary"}))
        starts = textStarts(reader, read, low, high, parts);
    // Too few keys to step through evenly: walk the index instead.
    if (starts.size() * 2 < parts - 1)
        starts = walkedStarts(reader, read, parts);
    return starts;
}

} // namespace ado::mariadb
