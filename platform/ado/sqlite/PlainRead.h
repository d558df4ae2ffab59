#pragma once
#include "Database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ado::sqlite {

// A SELECT of columns of every row of one rowid table, and nothing else. SQLite
// reads it from the table's b-tree front to back, in rowid order, so reading it
// over consecutive rowid ranges gives the same rows in the same order.
struct PlainRead {
    std::string table; // as the schema names it
    std::uint32_t rootPage = 0; // of the table's b-tree
    std::string rowid; // a name of the rowid that no column takes
    std::string rangeSql; // the same statement for the rowids from ?1 to ?2, both included
};

// `sql` as a plain read, when the program SQLite made of it on `database` is one
// and its text ends in FROM and the table's name; nothing for any other statement
// (a view, a WITHOUT ROWID or virtual table, a temporary one, a join, a condition,
// an order, a limit, DISTINCT, a computed column, a table in another database).
std::optional<PlainRead> plainRead(const Database& database, std::string_view sql);

// Whether the plain read's range statement, on another connection to the same
// file, reads that same b-tree over a rowid range and nothing else.
bool readsRange(const Database& database, const PlainRead& read);

} // namespace ado::sqlite
