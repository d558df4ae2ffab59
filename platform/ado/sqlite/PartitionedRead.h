#pragma once
#include "Database.h"

#include "ado/PartitionedCursor.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>

namespace ado::sqlite {

// The result of `statement` (prepared from `sql` on the session's `database`,
// not stepped yet) read in parts over rowid ranges by readers of its own, all in
// one consistent read of the file; null where the session reads it on its own
// connection instead: a statement that is no plain read of one rowid table, a
// read inside the session's own transaction, a table too small to pay for
// threads (unless `readers` is given), a file no two connections can read alike.
// How many parts `readers` readers read a table of about `bytes` in: several a
// reader, so that one slowed down leaves its later ones to the others, and of at
// most about 8 MB each.
std::size_t partCount(std::size_t readers, std::uint64_t bytes);

std::unique_ptr<ProviderCursor> openInParts(const Database& database, sqlite3_stmt* statement, std::string_view sql,
                                            std::optional<std::size_t> readers,
                                            const std::shared_ptr<OpenResults>& results);

} // namespace ado::sqlite
