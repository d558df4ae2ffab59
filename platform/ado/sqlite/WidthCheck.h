#pragma once
#include "Database.h"

#include <cstdint>
#include <string_view>

namespace ado::sqlite {

// Runs one statement that returns no rows, as a whole or not at all, and
// returns the number of rows it changed. SQLite keeps text of any length, so a
// statement that writes text columns declared with a width (varchar(n), ...)
// runs inside a savepoint; the rows it changed are then checked, and a value
// longer than its column's width (in characters) undoes the statement and
// throws "The value of '<column>' is <n> characters long; the column
// '<table>.<column>' holds at most <width>."
std::int64_t runCheckingWidths(Database& database, std::string_view sql);

} // namespace ado::sqlite
