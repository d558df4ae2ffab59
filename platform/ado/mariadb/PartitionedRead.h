#pragma once
#include "ConnectParameters.h"
#include "PlainRead.h"
#include "ServerConnection.h"

#include "ado/PartitionedCursor.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ado::mariadb {

// The result of `sql` (described on the session's `connection` as `described`)
// read in parts over ranges of the table's primary key by readers of their own,
// each on a connection made with `parameters`, all under one consistent
// snapshot: the session locks the table against writes (LOCK TABLES ... READ,
// which waits for the writers at work to commit, within the session's lock
// bound) while every reader begins its transaction WITH CONSISTENT SNAPSHOT, and
// unlocks it at once. Null where the session reads it as it comes instead: a
// statement that is no plain read of one table (PlainRead.h), a table too small
// to pay for more connections (unless `readers` is given), a lock that cannot be
// had (privileges, another session's lock held past the bound).
std::unique_ptr<ProviderCursor> openInParts(ServerConnection& connection, const ConnectParameters& parameters,
                                            const std::string& sql, const ServerConnection::Described& described,
                                            std::optional<std::size_t> readers,
                                            const std::shared_ptr<OpenResults>& results);

// Begins each reader's transaction WITH CONSISTENT SNAPSHOT while the session
// holds commits to the read's table off (LOCK TABLES ... READ, then UNLOCK
// TABLES); one reader alone begins its own without the lock. Readers that cannot
// begin are left out; false where the lock cannot be had or no reader is left.
bool beginSnapshots(ServerConnection& session, const PlainRead& read,
                    std::vector<std::unique_ptr<ServerConnection>>& readers);

// The statements of the parts that `readers` readers read the plain read `sql` in:
// `sql` itself for one reader or an empty table, else ranges of the key (KeyRanges.h),
// several a reader and of about even size. Asked on `reader`, inside its snapshot.
std::vector<std::string> partStatements(ServerConnection& reader, const PlainRead& read, const std::string& sql,
                                        std::size_t readers);

} // namespace ado::mariadb
