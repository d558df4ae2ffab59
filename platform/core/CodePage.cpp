#include "CodePage.h"

#include "AsciiCase.h"
#include "Exception.h"
#include "TextBuffer.h"

#include <bit>
#include <cerrno>
#include <cstring>
#include <clocale>
#include <iconv.h>
#include <langinfo.h>
#include <unordered_map>

namespace core {
namespace {

struct CodePageName {
    CodePage codePage;
    const char* iconv;
};

constexpr CodePageName kNames[] = {
    {kCodePageUtf8, "UTF-8"},   {kCodePageBig5, "CP950"},   {936, "CP936"},
    {932, "CP932"},             {949, "CP949"},             {874, "CP874"},
    {1250, "CP1250"},           {1251, "CP1251"},           {1252, "CP1252"},
    {1253, "CP1253"},           {1254, "CP1254"},           {1255, "CP1255"},
    {1256, "CP1256"},           {1257, "CP1257"},           {1258, "CP1258"},
    {kCodePageAscii, "ASCII"},  {20866, "KOI8-R"},          {21866, "KOI8-U"},
    {28591, "ISO-8859-1"},      {28592, "ISO-8859-2"},      {28595, "ISO-8859-5"},
    {28597, "ISO-8859-7"},      {28599, "ISO-8859-9"},      {28605, "ISO-8859-15"},
    {51949, "EUC-KR"},          {20932, "EUC-JP"},          {54936, "GB18030"},
};

// Codeset spellings that differ from the iconv names above.
struct CodesetAlias {
    const char* codeset;
    CodePage codePage;
};

constexpr CodesetAlias kAliases[] = {
    {"UTF8", kCodePageUtf8},     {"ANSI_X3.4-1968", kCodePageUtf8}, {"US-ASCII", kCodePageUtf8},
    {"BIG5", kCodePageBig5},     {"BIG5-HKSCS", kCodePageBig5},     {"GBK", 936},
    {"GB2312", 936},             {"SHIFT_JIS", 932},                {"SJIS", 932},
    {"EUC-JP", 20932},           {"EUC-KR", 51949},                 {"ISO8859-1", 28591},
    {"ISO8859-2", 28592},        {"ISO8859-5", 28595},              {"ISO8859-7", 28597},
    {"ISO8859-9", 28599},        {"ISO8859-15", 28605},             {"TIS-620", 874},
};

// One converter per direction and code page, kept for the life of the thread.
class ConverterCache {
public:
    ~ConverterCache()
    {
        for (auto& [key, cd] : converters_)
            iconv_close(cd);
    }

    iconv_t get(CodePage codePage, bool toUtf8)
    {
        const std::uint64_t key = (std::uint64_t(codePage) << 1) | (toUtf8 ? 1 : 0);
        auto it = converters_.find(key);
        if (it != converters_.end()) {
            iconv(it->second, nullptr, nullptr, nullptr, nullptr); // back to the initial state
            return it->second;
        }
        const char* name = iconvName(codePage);
        if (!name)
            throw EConvertError("Code page " + std::to_string(codePage) + " is not supported");
        iconv_t cd = toUtf8 ? iconv_open("UTF-8", name) : iconv_open(name, "UTF-8");
        if (cd == iconv_t(-1))
            throw EConvertError("Code page " + std::to_string(codePage) + " is not supported");
        converters_.emplace(key, cd);
        return cd;
    }

private:
    std::unordered_map<std::uint64_t, iconv_t> converters_;
};

iconv_t converter(CodePage codePage, bool toUtf8)
{
    thread_local ConverterCache cache;
    return cache.get(codePage, toUtf8);
}

std::size_t utf8SequenceLength(unsigned char lead)
{
    if (lead < 0x80) return 1;
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    return 1; // a stray byte counts on its own
}

// Length of the well-formed UTF-8 sequence at `pos`, or 0 if the bytes there are not one
// (overlong forms, surrogates and code points past U+10FFFF included).
std::size_t wellFormedUtf8At(std::string_view text, std::size_t pos)
{
    const auto lead = static_cast<unsigned char>(text[pos]);
    if (lead < 0x80)
        return 1;
    std::size_t length = 0;
    unsigned char low = 0x80, high = 0xBF; // range of the second byte
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) low = 0xA0;
        if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) low = 0x90;
        if (lead == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (pos + length > text.size())
        return 0;
    const auto second = static_cast<unsigned char>(text[pos + 1]);
    if (second < low || second > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i)
        if ((static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80)
            return 0;
    return length;
}

// UTF-8 text as it is, each byte that is not part of a well-formed sequence replaced by U+FFFD.
void copyUtf8Replacing(std::string_view text, std::string& out)
{
    std::size_t pos = 0;
    std::size_t good = 0; // start of the run of well-formed text not yet copied
    while (pos < text.size()) {
        const std::size_t length = wellFormedUtf8At(text, pos);
        if (length) {
            pos += length;
            continue;
        }
        out.append(text.substr(good, pos - good));
        out.append("\xEF\xBF\xBD");
        good = ++pos;
    }
    out.append(text.substr(good));
}

} // namespace

const char* iconvName(CodePage codePage)
{
    for (const auto& n : kNames)
        if (n.codePage == codePage)
            return n.iconv;
    return nullptr;
}

CodePage codePageFromCodeset(std::string_view codeset)
{
    for (const auto& a : kAliases)
        if (sameTextAscii(codeset, a.codeset))
            return a.codePage;
    for (const auto& n : kNames)
        if (sameTextAscii(codeset, n.iconv))
            return n.codePage;
    return kCodePageUtf8;
}

CodePage systemAnsiCodePage()
{
    static const CodePage codePage = [] {
        // The program may not have called setlocale; ask the user's locale without changing ours.
        locale_t user = newlocale(LC_CTYPE_MASK, "", locale_t(0));
        if (!user)
            return kCodePageUtf8;
        const CodePage cp = codePageFromCodeset(nl_langinfo_l(CODESET, user));
        freelocale(user);
        return cp;
    }();
    return codePage;
}

bool isAscii(std::string_view bytes)
{
    for (unsigned char c : bytes)
        if (c >= 0x80)
            return false;
    return true;
}

std::size_t utf8PrefixLength(std::string_view utf8, std::size_t maxBytes)
{
    if (utf8.size() <= maxBytes)
        return utf8.size();
    std::size_t end = maxBytes;
    // Step back over continuation bytes to the start of the character that does not fit.
    while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80)
        --end;
    return end;
}

std::size_t utf8Length(std::string_view utf8)
{
    // Every byte that is not a continuation byte (10xxxxxx) starts a character;
    // eight bytes are looked at in one step.
    constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
    const char* in = utf8.data();
    std::size_t left = utf8.size();
    std::size_t continuations = 0;
    for (; left >= 8; in += 8, left -= 8) {
        std::uint64_t word;
        std::memcpy(&word, in, 8);
        continuations += std::size_t(std::popcount(word & ~(word << 1) & kHighBits));
    }
    for (; left > 0; ++in, --left)
        continuations += (static_cast<unsigned char>(*in) & 0xC0) == 0x80;
    return utf8.size() - continuations;
}

void decodeToUtf8(std::string_view bytes, CodePage codePage, std::string& out)
{
    out.clear();
    if (isAscii(bytes)) {
        out.assign(bytes);
        return;
    }
    if (codePage == kCodePageUtf8) {
        copyUtf8Replacing(bytes, out);
        return;
    }
    iconv_t cd = converter(codePage, true);
    out.resize(bytes.size() * 4 + 4);
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* outPtr = out.data();
    std::size_t outLeft = out.size();
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != std::size_t(-1))
            break;
        if (errno == E2BIG) { // cannot happen with 4 bytes per input byte, but stay safe
            const std::size_t used = out.size() - outLeft;
            out.resize(out.size() * 2);
            outPtr = out.data() + used;
            outLeft = out.size() - used;
            continue;
        }
        // EILSEQ or EINVAL: a byte that does not decode; show the replacement character.
        if (outLeft < 3) {
            const std::size_t used = out.size() - outLeft;
            out.resize(out.size() + 16);
            outPtr = out.data() + used;
            outLeft = out.size() - used;
        }
        *outPtr++ = char(0xEF); *outPtr++ = char(0xBF); *outPtr++ = char(0xBD);
        outLeft -= 3;
        ++in;
        --inLeft;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(out.size() - outLeft);
}

std::string decodeToUtf8(std::string_view bytes, CodePage codePage)
{
    std::string out;
    decodeToUtf8(bytes, codePage, out);
    return out;
}

void encodeFromUtf8(std::string_view utf8, CodePage codePage, std::size_t maxBytes, std::string& out)
{
    out.clear();
    if (codePage == kCodePageUtf8) {
        out.assign(utf8.substr(0, utf8PrefixLength(utf8, maxBytes)));
        return;
    }
    if (isAscii(utf8)) { // every supported code page keeps ASCII as it is
        out.assign(utf8.substr(0, std::min(utf8.size(), maxBytes)));
        return;
    }
    iconv_t cd = converter(codePage, false);
    const std::size_t capacity = std::min(maxBytes, utf8.size() * 2 + 4);
    out.resize(capacity);
    char* in = const_cast<char*>(utf8.data());
    std::size_t inLeft = utf8.size();
    char* outPtr = out.data();
    std::size_t outLeft = capacity;
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) != std::size_t(-1))
            break;
        if (errno == E2BIG)
            break; // the next character does not fit: the text is cut before it
        // A character the code page lacks (or broken UTF-8): write '?' and skip the character.
        if (outLeft == 0)
            break;
        *outPtr++ = '?';
        --outLeft;
        const std::size_t skip = std::min(inLeft, utf8SequenceLength(static_cast<unsigned char>(*in)));
        in += skip;
        inLeft -= skip;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    out.resize(capacity - outLeft);
}

void encodeFromUtf8(std::string_view utf8, CodePage codePage, std::size_t maxBytes, TextBuffer& out)
{
    // Cut at a character boundary, the common cases need no converter.
    if (codePage == kCodePageUtf8) {
        out.assign(utf8.substr(0, utf8PrefixLength(utf8, maxBytes)));
        return;
    }
    if (isAscii(utf8)) {
        out.assign(utf8.substr(0, std::min(utf8.size(), maxBytes)));
        return;
    }
    std::string encoded;
    encodeFromUtf8(utf8, codePage, maxBytes, encoded);
    out.assign(encoded);
}

std::string encodeFromUtf8(std::string_view utf8, CodePage codePage, std::size_t maxBytes)
{
    std::string out;
    encodeFromUtf8(utf8, codePage, maxBytes, out);
    return out;
}

} // namespace core
