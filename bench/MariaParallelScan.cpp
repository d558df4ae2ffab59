/*
 * Reads the item query over several connections at once and adds up their rows and payload bytes.
 * The session describes the query and takes part in beginning the readers' snapshots; the ranges
 * are then worked out on the first reader connection, and the threads take them one by one until
 * none is left. Session and readers outlive a run, so each run first makes them ready for a new
 * statement.
 */
#include "MariaParallelScan.h"

#include "BenchError.h"
#include "PartsInParallel.h"

#include "ado/mariadb/PartitionedRead.h"
#include "ado/mariadb/PlainRead.h"
#include "data/ItemQuery.h"

#include <algorithm>

namespace bench {
namespace {

using ado::mariadb::ServerConnection;

void readPart(ServerConnection& connection, const std::string& sql, ScanCounts& counts)
{
    connection.query(sql);
    MYSQL_RES* rows = connection.useResult(sql);
    const unsigned int columns = mysql_num_fields(rows);
    while (MYSQL_ROW row = mysql_fetch_row(rows)) {
        const unsigned long* lengths = mysql_fetch_lengths(rows);
        for (unsigned int c = 0; c < columns; ++c) {
            if (!row[c])
                continue;
            counts.payload += lengths[c];
            counts.touched += static_cast<unsigned char>(row[c][0]);
        }
        ++counts.rows;
    }
    // mysql_fetch_row gives null both after the last row and on an error, so only the error number
    // tells a finished part from a broken one.
    if (mysql_errno(connection.handle()) != 0)
        connection.fail(ado::mariadb::Request::Query, sql);
    connection.endResult();
}

} // namespace

ScanResult MariaParallelScan::run(std::size_t readers)
{
    const ado::mariadb::ConnectParameters parameters(settings_);
    if (!session_)
        session_ = std::make_unique<ServerConnection>(parameters);
    session_->readyForStatement();
    // Closes the connections beyond the number asked for, and the loop below opens those lacking:
    // going from 8 readers to 3 closes five, and going back to 8 opens five new ones.
    connections_.resize(std::min(connections_.size(), readers));
    while (connections_.size() < readers)
        connections_.push_back(std::make_unique<ServerConnection>(parameters));
    for (const auto& connection : connections_)
        connection->readyForStatement();

    const std::string sql(data::kItemQuery);
    const std::optional<ado::mariadb::PlainRead> read = plainRead(*session_, sql, session_->describe(sql));
    if (!read)
        throw BenchError("the parallel scan cannot read the item query in parts: it is no plain read of one table");
    // A count other than `readers` is refused too, since each thread below picks its connection by
    // its reader number.
    if (!ado::mariadb::beginSnapshots(*session_, *read, connections_) || connections_.size() != readers)
        throw BenchError("the parallel scan could not begin its readers' snapshots under the table's lock");

    // The provider's own ranges for as many readers, so that both read the same parts.
    const std::vector<std::string> statements
        = ado::mariadb::partStatements(*connections_.front(), *read, sql, readers);

    return readPartsInParallel(readers, statements.size(),
                               [&](std::size_t reader, const auto& takePart, ScanCounts& counts) {
                                   ServerConnection& connection = *connections_[reader];
                                   while (const std::optional<std::size_t> part = takePart())
                                       readPart(connection, statements[*part], counts);
                                   // Ends the reader's transaction only after its last part, so
                                   // that all its parts come from one snapshot.
                                   connection.run("COMMIT");
                               });
}

} // namespace bench
