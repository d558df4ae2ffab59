#pragma once
#include "ItemDatabase.h"

#include "ado/ConnectionString.h"

#include <cstddef>
#include <string>

namespace gendb {

// The item table in the MariaDB or MySQL database that `settings` names
// (Provider=MariaDB or MySQL), through the provider: the server commits a change
// of a table's definition at once, so the rows go into a new table beside the old
// one, in INSERTs of many rows each, which takes its place (an atomic RENAME) only
// once all are in and keyed. A failure or an interrupt leaves the table as it was;
// a new table left over by one is dropped by the next write. An existing table is
// kept unless `overwrite` is Yes, and then replaced. A value the server cuts or
// changes with only a warning fails the write. Returns the database as the
// provider names it. Failures throw GenDbError, whose message never holds the password.
std::string writeMariaItems(const ado::ConnectionString& settings, std::size_t count, const RowMaker& makeRow,
                            const TableOptions& options, Overwrite overwrite, const RowsWritten& progress);

} // namespace gendb
