#pragma once
#include "ItemDatabase.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace gendb {

// The item table in the PostgreSQL database that `connectionString` names
// (Provider=PostgreSQL): created with the options' column types and filled through
// libpq's COPY protocol, all in one transaction, so that a failure leaves the
// database as it was. With Provider=ODBC, through the driver (writeOdbcItems). An existing table of that name is kept
// unless `overwrite` is Yes, and then replaced. Returns the database as "host:port/database". Failures throw
// GenDbError, whose message never holds the password.
std::string writeServerItems(const std::string& connectionString, const std::vector<ItemRow>& rows,
                             const TableOptions& options = {}, Overwrite overwrite = Overwrite::No);

// The same with `count` items made by generateItem(0 .. count-1, seed, options.shape);
// refuses more than kMaxGeneratedRows before it connects.
std::string generateServerItems(const std::string& connectionString, std::size_t count, std::uint64_t seed = 1,
                                Overwrite overwrite = Overwrite::No, const TableOptions& options = {},
                                const RowsWritten& progress = {});

} // namespace gendb
