/*
 * Reads the item query in block ranges over several connections that share one snapshot, counting
 * rows and bytes as they stream past. The calling thread prepares the transactions and builds one
 * COPY statement per range before any reading starts. Each reader then keeps to its own
 * connection, draws statement indices until none is left, and commits. A statement's chunks are
 * decoded as they arrive and go into that reader's counts.
 */
#include "ServerParallelScan.h"

#include "BenchError.h"
#include "PartsInParallel.h"

#include "ado/postgres/Handles.h"
#include "ado/postgres/PartitionedRead.h"
#include "data/ItemQuery.h"

#include <algorithm>
#include <cstring>

namespace bench {
namespace {

using ado::postgres::Request;
using ado::postgres::ResultHandle;
using ado::postgres::ServerConnection;

// Runs `sql` and returns its one result, which must be `expected`.
ResultHandle runOne(ServerConnection& connection, const std::string& sql, ExecStatusType expected)
{
    connection.send(Request::Query, sql, [&](PGconn* c) { return PQsendQuery(c, sql.c_str()) != 0; });
    ResultHandle result = connection.onlyResult(sql);
    if (PQresultStatus(result.get()) != expected)
        connection.fail(result.get(), Request::Query, sql);
    return result;
}

// The copy allows any alignment; the swap gives host order on a little-endian machine: bytes 00 00
// 01 00 become 256.
std::uint32_t bigEndian32(const char* in)
{
    std::uint32_t value;
    std::memcpy(&value, in, 4);
    return __builtin_bswap32(value);
}

// One chunk of COPY's binary format: whole rows, the first chunk after the file's header.
void countRows(const char* at, const char* end, bool first, ScanCounts& counts)
{
    if (first)
        at += 19; // signature, flags and the header extension's length (0)
    while (at + 2 <= end) {
        // A row is a 16-bit field count, then a 32-bit length before each value. Fields "AB" and
        // null take 2+4+2+4 = 12 bytes and add 2 to the payload. The signed cast turns the
        // trailer's FF FF into -1.
        const auto fields = std::int16_t(std::uint16_t(std::uint8_t(at[0]) << 8 | std::uint8_t(at[1])));
        at += 2;
        if (fields < 0)
            return; // the trailer
        for (int f = 0; f < fields; ++f) {
            const auto length = std::int32_t(bigEndian32(at));
            at += 4;
            // A null has length -1 and no bytes after it, so only the length is skipped.
            if (length < 0)
                continue;
            counts.payload += std::uint64_t(length);
            // An empty value has no first byte: at[0] would already belong to what follows.
            counts.touched += length > 0 ? std::uint8_t(at[0]) : 0;
            at += length;
        }
        ++counts.rows;
    }
}

void copyOut(ServerConnection& connection, const std::string& sql, ScanCounts& counts)
{
    runOne(connection, sql, PGRES_COPY_OUT);
    PGconn* c = connection.handle();
    // Each COPY sends its own header, so the flag starts afresh with every statement.
    bool first = true;
    for (;;) {
        char* chunk = nullptr;
        // The 1 asks libpq not to block: 0 means no whole row has arrived yet, -1 the end, -2 an
        // error.
        const int bytes = PQgetCopyData(c, &chunk, 1);
        if (bytes > 0) {
            countRows(chunk, chunk + bytes, first, counts);
            first = false;
            PQfreemem(chunk);
        } else if (bytes == 0) {
            connection.await(false, sql);
        } else {
            break;
        }
    }
    // Both negative codes end the loop above, so the final status decides between success and
    // failure. Results must be drained to null before the connection can take its next statement.
    ResultHandle last;
    while (ResultHandle result = connection.nextResult(sql))
        last = std::move(result);
    if (PQresultStatus(last.get()) != PGRES_COMMAND_OK)
        connection.fail(last.get(), Request::Query, sql);
}

} // namespace

ScanResult ServerParallelScan::run(std::size_t readers)
{
    while (connections_.size() < readers)
        connections_.push_back(std::make_unique<ServerConnection>(ado::postgres::ConnectParameters(settings_)));
    for (std::size_t i = 0; i < readers; ++i)
        connections_[i]->readyForStatement();

    ServerConnection& first = *connections_.front();
    runOne(first, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", PGRES_COMMAND_OK);
    const ResultHandle snapshot = runOne(first,
                                         "SELECT pg_export_snapshot(), pg_relation_size('bas_item_master'),"
                                         " current_setting('block_size')::bigint",
                                         PGRES_TUPLES_OK);
    const std::string snapshotId = PQgetvalue(snapshot.get(), 0, 0);
    const std::uint64_t tableBytes = std::stoull(PQgetvalue(snapshot.get(), 0, 1));
    const std::uint64_t blockBytes = std::stoull(PQgetvalue(snapshot.get(), 0, 2));
    // An exported snapshot can be taken up only while its transaction is open, so the first
    // connection commits no earlier than the reading phase. Each import must precede any query in
    // its transaction.
    for (std::size_t i = 1; i < readers; ++i) {
        runOne(*connections_[i], "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY", PGRES_COMMAND_OK);
        runOne(*connections_[i], "SET TRANSACTION SNAPSHOT '" + snapshotId + "'", PGRES_COMMAND_OK);
    }

    // The provider's own ranges for as many readers, so that both read the same parts.
    std::vector<std::string> statements;
    for (const ado::postgres::BlockRange& range :
         ado::postgres::partRanges(tableBytes / std::max<std::uint64_t>(blockBytes, 1), tableBytes, readers)) {
        // Ranges are half-open: first 0 and end 128 give ctid >= '(0,0)' AND ctid < '(128,0)',
        // leaving block 128 to another range. Without an end, the scan runs to the table's last
        // block.
        std::string where = " WHERE ctid >= '(" + std::to_string(range.first) + ",0)'";
        if (range.end != ado::postgres::kNoBlock)
            where += " AND ctid < '(" + std::to_string(range.end) + ",0)'";
        statements.push_back("COPY (" + std::string(data::kItemQuery) + where + ") TO STDOUT (FORMAT binary)");
    }

    return readPartsInParallel(readers, statements.size(),
                               [&](std::size_t reader, const auto& takePart, ScanCounts& counts) {
                                   ServerConnection& connection = *connections_[reader];
                                   while (const std::optional<std::size_t> part = takePart())
                                       copyOut(connection, statements[*part], counts);
                                   runOne(connection, "COMMIT", PGRES_COMMAND_OK);
                               });
}

} // namespace bench
