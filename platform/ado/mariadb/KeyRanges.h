#pragma once
#include "PlainRead.h"
#include "ServerConnection.h"

#include <cstddef>
#include <string>
#include <vector>

namespace ado::mariadb {

// Where each part of a plain read after the first begins: at most `parts` - 1 keys
// of the table's primary key as literals of a statement, in the key's own order
// (its collation's, for a text), each greater than the one before. Any such keys
// split the table into ranges that give every row once and in order; these are
// chosen to make the ranges about even, at the cost of a few index look-ups only:
// even steps between the smallest and largest key of an integer, of the characters
// (or bytes) of a text, put in order by the server; for other key types every so
// many rows of the index, which costs a walk of it. Asked on `reader`, inside its
// snapshot. None for an empty table.
std::vector<std::string> partStarts(ServerConnection& reader, const PlainRead& read, std::size_t parts);

} // namespace ado::mariadb
