#pragma once
#include "Database.h"

#include <cstdint>
#include <string_view>

namespace ado::sqlite {

// Runs one statement that returns no rows, as a whole or not at all, and
// returns the number of rows it changed. SQLite keeps text of any length, so a
// statement that writes rows (itself, or through triggers and foreign key
// actions) runs in a transaction of its own taken with the write lock first
// (or a savepoint of the caller's transaction), and every value it writes into
// a text column declared with a width (varchar(n), ...) is held to that width
// as SQLite's length() counts it. A value longer, that the statement wrote and
// left there, undoes the statement and throws "The value of '<column>' is <n>
// characters long; the column '<table>.<column>' holds at most <width>."
// Values other programs stored earlier, in rows or columns the statement does
// not change, never fail it; nor does a column an ALTER TABLE adds to a table
// without rows.
std::int64_t runCheckingWidths(Database& database, std::string_view sql);

} // namespace ado::sqlite
