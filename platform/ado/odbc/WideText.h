#pragma once
#include <sql.h>
#include <sqlucode.h>

#include <cstddef>
#include <string>
#include <string_view>

namespace ado::odbc {

// The ODBC driver manager's wide characters are UTF-16 code units.
static_assert(sizeof(SQLWCHAR) == sizeof(char16_t));

// UTF-8 as UTF-16; a byte that starts no valid sequence becomes U+FFFD.
std::u16string toUtf16(std::string_view utf8);
// UTF-16 appended to `out` as UTF-8; an unpaired surrogate becomes U+FFFD.
void appendUtf8(std::string& out, const SQLWCHAR* text, std::size_t length);
std::string toUtf8(const SQLWCHAR* text, std::size_t length);

// A UTF-16 text as the driver manager's wide functions take it.
inline SQLWCHAR* wide(std::u16string& text)
{
    return reinterpret_cast<SQLWCHAR*>(text.data());
}

} // namespace ado::odbc
