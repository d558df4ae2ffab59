#pragma once
#include <cstddef>
#include <sqlite3.h>

namespace ado::sqlite {

// The length of a stored value as SQLite's own length() gives it, which is what
// a declared width is held against: the characters of a text up to its first
// NUL (a byte that is no continuation of a multi-byte character starts one), the
// bytes of a blob, the characters of a number's text.
std::size_t storedLength(sqlite3_value* value);

} // namespace ado::sqlite
