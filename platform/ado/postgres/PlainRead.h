#pragma once
#include "ServerConnection.h"

#include <cstdint>
#include <optional>
#include <string>

namespace ado::postgres {

// A SELECT of columns of every row of one ordinary table (no view, no inherited
// or partitioned table), and nothing else: the server reads it with one
// sequential scan of the table's blocks in order, so reading it over
// consecutive ranges of blocks gives the same rows in the same order.
struct PlainRead {
    std::string select;      // the statement up to the table's name, without what follows it
    std::string rangeSql;    // the same statement for the rows of blocks $1 up to, not including, $2 (tids)
    std::uint64_t blocks = 0; // the table's blocks when it was looked at
    std::uint64_t bytes = 0;
};

// `sql` (prepared and described on `session` as `described`) as a plain read,
// when its text ends in FROM and the table's name and every result column is a
// column of that table, an ordinary one; nothing for any other statement, and
// nothing inside a transaction the session has open. Asking
// runs statements on the session, which end its unnamed prepared statement:
// `askedServer` says so.
std::optional<PlainRead> plainRead(ServerConnection& session, const std::string& sql, const PGresult* described,
                                   bool& askedServer);

// Whether the server's plan of the plain read is one sequential scan of the table
// with no condition (and so, for one, no DISTINCT), asked on `session`.
bool scansWhole(ServerConnection& session, const std::string& sql);

// Whether the plan of the range statement on `connection` is the scan of a range
// of the table's blocks, and nothing else.
bool scansRange(ServerConnection& connection, const PlainRead& read);

// A block as the first tid of it, for the range statement: "(12,0)".
std::string blockTid(std::uint64_t block);

// The plain read's `select` over blocks `first` up to, not including, `end`, as a
// COPY of its rows in the text format. `select` is one whole statement that the
// server read with a condition added, so the parentheses close where they open.
std::string copyOfBlocks(const std::string& select, std::uint64_t first, std::uint64_t end);

} // namespace ado::postgres
