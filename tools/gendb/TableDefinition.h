#pragma once
#include "ItemDatabase.h"

#include <string>
#include <string_view>
#include <vector>

namespace gendb {

// The item table as TableOptions describe it, for any database the generator writes.
// Throws GenDbError for more than kItemColumns.size() names, or types that do not
// match the names in number.
struct TableDefinition {
    // Names are quoted with `quote` (doubled inside), the character the server takes.
    explicit TableDefinition(const TableOptions& options, char quote = '"');

    std::string table; // quoted
    std::vector<std::string> columns; // quoted, in order
    std::string create; // CREATE TABLE with each column's type as declared
    // The same without the PRIMARY KEY a column's type may end in, and the ALTER TABLE
    // that adds that key (empty when no column has one): an index built once after
    // the rows are in costs far less than one kept up row by row.
    std::string createWithoutKey;
    std::string addKey;
    // "(a, b, ...)", as INSERT and COPY list the columns.
    std::string columnList() const;
};

} // namespace gendb
