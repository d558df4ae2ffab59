#include "CopyText.h"

#include <algorithm>
#include <array>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace ado::postgres {
namespace {

// The bytes that end a run of a value's plain text: the tab after it, the row's
// newline, and a backslash that begins an escape.
constexpr std::array<bool, 256> kStopsPlainText = [] {
    std::array<bool, 256> stops{};
    stops[std::size_t('\t')] = true;
    stops[std::size_t('\n')] = true;
    stops[std::size_t('\\')] = true;
    return stops;
}();

// Where the next tab, newline or backslash is in [at, end), else end.
const char* nextStop(const char* at, const char* end)
{
#ifdef __SSE2__
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i newline = _mm_set1_epi8('\n');
    const __m128i backslash = _mm_set1_epi8('\\');
    for (; end - at >= 16; at += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i stops = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, tab), _mm_cmpeq_epi8(bytes, newline)),
                                           _mm_cmpeq_epi8(bytes, backslash));
        if (const int mask = _mm_movemask_epi8(stops))
            return at + __builtin_ctz(unsigned(mask));
    }
#endif
    while (at < end && !kStopsPlainText[static_cast<unsigned char>(*at)])
        ++at;
    return at;
}

int octalDigit(char c)
{
    return c >= '0' && c <= '7' ? c - '0' : -1;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The character an escape stands for; `at` is just past the backslash and moves past the escape.
char unescaped(const char*& at, const char* end)
{
    const char c = *at++;
    switch (c) {
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    case 'x': {
        if (at == end || hexDigit(*at) < 0)
            return 'x';
        int value = hexDigit(*at++);
        if (at < end && hexDigit(*at) >= 0)
            value = value * 16 + hexDigit(*at++);
        return char(value);
    }
    default: {
        if (octalDigit(c) < 0)
            return c; // the character itself, a backslash or the tab among them
        int value = octalDigit(c);
        for (int digits = 1; digits < 3 && at < end && octalDigit(*at) >= 0; ++digits)
            value = value * 8 + octalDigit(*at++);
        return char(value);
    }
    }
}

} // namespace

bool CopyTextRow::split(std::string_view row)
{
    if (row.empty() || row.back() != '\n')
        return false;
    const char* at = row.data();
    const char* const end = row.data() + row.size() - 1; // the newline
    // Unescaped values are never longer than the row, so the buffer never moves under a view into it.
    unescaped_.resize(row.size());
    char* out = unescaped_.data();
    for (std::size_t column = 0; column < values_.size(); ++column) {
        if (column > 0) {
            if (at == end)
                return false;
            ++at; // the tab
        }
        const char* const start = at;
        at = nextStop(at, end);
        if (at == end || *at == '\t') {
            values_[column] = RowText::of({start, std::size_t(at - start)});
            continue;
        }
        if (*at == '\n')
            return false; // a second row
        if (at == start && end - at >= 2 && at[1] == 'N' && (end - at == 2 || at[2] == '\t')) {
            values_[column] = RowText{};
            at += 2;
            continue;
        }
        char* const first = out;
        out = std::copy(start, at, out);
        while (at < end && *at != '\t') {
            const char* const run = at;
            at = nextStop(at, end);
            out = std::copy(run, at, out);
            if (at == end || *at == '\t')
                break;
            if (*at++ == '\n')
                return false;
            if (at == end)
                return false; // a backslash before the row's end escapes nothing
            *out++ = unescaped(at, end);
        }
        values_[column] = RowText::of({first, std::size_t(out - first)});
    }
    return at == end;
}

} // namespace ado::postgres
