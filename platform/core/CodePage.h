#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace core {

// A Windows-style code page number; 8-bit text always travels with one.
using CodePage = std::uint32_t;

inline constexpr CodePage kCodePageUtf8 = 65001;
inline constexpr CodePage kCodePageBig5 = 950;
inline constexpr CodePage kCodePageAscii = 20127;

// The iconv name of a code page, or nullptr for one we do not know.
const char* iconvName(CodePage codePage);

// The code page of a locale codeset as nl_langinfo(CODESET) spells it.
// The C/POSIX locale ("ANSI_X3.4-1968") counts as UTF-8, as it does for Qt:
// it means no locale was chosen, not that text must be cut down to ASCII.
CodePage codePageFromCodeset(std::string_view codeset);

// The ANSI code page of this process: the codeset of the user's locale, read once.
CodePage systemAnsiCodePage();

// 8-bit text in `codePage` as UTF-8. Bytes that do not decode become U+FFFD.
std::string decodeToUtf8(std::string_view bytes, CodePage codePage);
void decodeToUtf8(std::string_view bytes, CodePage codePage, std::string& out);

// UTF-8 text as 8-bit text in `codePage`, at most `maxBytes` long. A cut never
// splits a character; characters the code page lacks become '?'.
std::string encodeFromUtf8(std::string_view utf8, CodePage codePage,
                           std::size_t maxBytes = std::string::npos);
void encodeFromUtf8(std::string_view utf8, CodePage codePage, std::size_t maxBytes,
                    std::string& out);
void encodeFromUtf8(std::string_view utf8, CodePage codePage, std::size_t maxBytes,
                    class TextBuffer& out);

// The longest prefix of `utf8` of at most `maxBytes` bytes that ends on a character boundary.
std::size_t utf8PrefixLength(std::string_view utf8, std::size_t maxBytes);

// Number of code points in UTF-8 text.
std::size_t utf8Length(std::string_view utf8);

bool isAscii(std::string_view bytes);

} // namespace core
