#pragma once
#include "ItemDatabase.h"

#include "ado/ConnectionString.h"

#include <cstddef>
#include <string>

namespace gendb {

// The item table in the database that the ODBC connection string `settings` names
// (Provider=ODBC), through its driver: created with the options' column types, then
// filled with INSERTs whose values are bound as arrays of rows, in one transaction.
// Where the server commits its table changes at once (MySQL), the rows go into a new
// table beside the old one, which takes its place only once all are in; otherwise
// everything is one transaction. Either way a failure or an interrupt leaves the
// table as it was. An existing table is kept unless `overwrite` is Yes, and then
// replaced. A value the server cuts or changes with only a warning fails the write.
// Returns the database as the provider names it. Failures throw GenDbError, whose
// message never holds the password.
std::string writeOdbcItems(const ado::ConnectionString& settings, std::size_t count, const RowMaker& makeRow,
                           const TableOptions& options, Overwrite overwrite, const RowsWritten& progress);

} // namespace gendb
