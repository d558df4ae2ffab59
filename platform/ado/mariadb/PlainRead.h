#pragma once
#include "ServerConnection.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace ado::mariadb {

// A SELECT of columns of every row of one InnoDB table and nothing else, which
// the server reads with one scan of the table's clustered index, in the order of
// its primary key: reading it over consecutive ranges of that key, each in key
// order, gives the same rows in the same order.
struct PlainRead {
    std::string table; // `schema`.`table`, quoted for a statement
    std::string key; // the primary key's one column, quoted
    std::string keyType; // its DATA_TYPE: "varchar", "bigint", ...
    std::string keyCharset; // its character set and collation, for a text; empty otherwise
    std::string keyCollation;
    std::string selection; // the statement up to the end of its table's name
    std::uint64_t bytes = 0; // the table's size, as the server estimates it
    std::uint64_t rows = 0; // its rows, as the server estimates them

    // The statement over the keys from `first` up to, not including, `end` (string
    // literals; empty for no bound), in key order.
    std::string rangeSql(const std::string& first, const std::string& end) const;
};

// `sql` (described on `session` as `described`) as a plain read when its text
// ends in FROM and the table's name, every result column is a column of that
// table, the table is an InnoDB base table with a primary key of one column, and
// the server's plan is a scan of the whole table with no condition; nothing
// otherwise. Asks the server on `session`.
std::optional<PlainRead> plainRead(ServerConnection& session, const std::string& sql,
                                   const ServerConnection::Described& described);

// Whether the server's plan of the plain read is one scan of the whole table.
bool scansWhole(ServerConnection& session, const std::string& sql);

} // namespace ado::mariadb
