#pragma once
#include "ConnectParameters.h"
#include "KeptConnection.h"
#include "RangeReader.h"
#include "ServerConnection.h"

#include "ado/PartitionedCursor.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ado::postgres {

// The ranges of blocks `readers` readers read a table of `blocks` blocks and about
// `bytes` in: several a reader, of at most about 8 MB each, the last open.
std::vector<BlockRange> partRanges(std::uint64_t blocks, std::uint64_t bytes, std::size_t readers);

// The result of `sql` (prepared and described on the session's `connection` as
// `described`) read in parts over ranges of the table's blocks by readers of
// its own, each on a connection made with `parameters`, all in REPEATABLE READ
// under one exported snapshot; null where the session reads it as it comes
// instead: a statement that is no plain read of one table, a server before
// version 14, a table too small to pay for more connections (unless `readers`
// is given), a snapshot that cannot be shared. The first reader takes the
// connection `kept` holds, if any, and gives its own back to it when done.
// Asking the server ends the session's unnamed prepared statement: `askedServer` says so.
std::unique_ptr<ProviderCursor> openInParts(ServerConnection& connection, const ConnectParameters& parameters,
                                            const std::string& sql, const PGresult* described,
                                            std::optional<std::size_t> readers,
                                            const std::shared_ptr<OpenResults>& results,
                                            const std::shared_ptr<KeptConnection>& kept, bool& askedServer);

} // namespace ado::postgres
