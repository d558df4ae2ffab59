/*
 * Counts the rows and value bytes of the item table by reading rowid ranges over several SQLite
 * connections. scanItemsInParallel opens the connections and begins their transactions first,
 * plans the ranges through the first connection, then gives readPartsInParallel a callback that
 * takes parts until none is left. The callback shares the connections and ranges by reference, but
 * each reader works on its own connection and adds to the counts handed to it.
 */
#include "FileParallelScan.h"

#include "BenchError.h"
#include "PartsInParallel.h"

#include "ado/sqlite/Handles.h"
#include "ado/sqlite/PartitionedRead.h"
#include "ado/sqlite/RowidRanges.h"
#include "data/ItemQuery.h"

#include <sqlite3.h>

#include <memory>
#include <vector>

namespace bench {
namespace {

using Connection = ado::sqlite::DatabaseHandle;
using Statement = ado::sqlite::StatementHandle;

Connection openReader(const std::filesystem::path& database, const std::string& shownPath)
{
    sqlite3* raw = nullptr;
    // NOMUTEX turns off SQLite's own locking of the connection, so two threads must not use one at
    // the same time.
    const int opened = sqlite3_open_v2(database.c_str(), &raw, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // Wrapped before the result is checked, because SQLite usually hands back a handle even when
    // the open fails, and it has to be closed too.
    Connection connection(raw);
    if (opened != SQLITE_OK)
        throw BenchError("cannot open '" + shownPath + "' for the parallel scan: " + sqlite3_errstr(opened));
    return connection;
}

Statement prepare(sqlite3* db, const std::string& sql, const std::string& shownPath)
{
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), int(sql.size()), &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        throw BenchError("cannot run the parallel scan of '" + shownPath + "': " + sqlite3_errmsg(db));
    }
    return Statement(raw);
}

// Begins the connection's read transaction and takes its snapshot (its shared lock, or its mark in the log).
void beginRead(sqlite3* db, const std::string& shownPath)
{
    // A plain BEGIN is deferred and takes no lock or snapshot until something is read, hence the
    // SELECT stepped after it. The transaction outlives both statements, so later reads on this
    // connection see the same state.
    const Statement begin = prepare(db, "BEGIN", shownPath);
    const Statement read = prepare(db, "SELECT count(*) FROM sqlite_schema", shownPath);
    if (sqlite3_step(begin.get()) != SQLITE_DONE || sqlite3_step(read.get()) != SQLITE_ROW)
        throw BenchError("cannot begin the parallel scan of '" + shownPath + "': " + sqlite3_errmsg(db));
}

std::uint32_t rootPage(sqlite3* db, const std::string& shownPath)
{
    const Statement statement = prepare(
        db, "SELECT rootpage FROM sqlite_schema WHERE type = 'table' AND name = 'bas_item_master'", shownPath);
    if (sqlite3_step(statement.get()) != SQLITE_ROW)
        throw BenchError("'" + shownPath + "' has no table bas_item_master to scan");
    return std::uint32_t(sqlite3_column_int64(statement.get(), 0));
}

} // namespace

ScanResult scanItemsInParallel(const std::filesystem::path& database, const std::string& shownPath, std::size_t readers)
{
    // Needs at least one reader, as the planning below uses the first connection.
    std::vector<Connection> connections;
    for (std::size_t i = 0; i < readers; ++i) {
        connections.push_back(openReader(database, shownPath));
        beginRead(connections.back().get(), shownPath);
    }
    const ado::sqlite::RowidSplit split(connections.front().get(), rootPage(connections.front().get(), shownPath));
    const std::size_t parts = ado::sqlite::partCount(readers, split.estimatedBytes());
    std::vector<ado::sqlite::RowidRange> ranges = split.ranges(parts);
    if (ranges.size() == 1 && parts > 1) { // as the provider does where the b-tree gave no keys
        const Statement extremes
            = prepare(connections.front().get(), "SELECT min(_rowid_), max(_rowid_) FROM bas_item_master", shownPath);
        // On an empty table min() still returns a row, holding NULL; the single range is then
        // kept.
        if (sqlite3_step(extremes.get()) == SQLITE_ROW && sqlite3_column_type(extremes.get(), 0) != SQLITE_NULL)
            ranges = ado::sqlite::RowidSplit::evenRanges(sqlite3_column_int64(extremes.get(), 0),
                                                         sqlite3_column_int64(extremes.get(), 1), parts);
    }
    // BETWEEN includes both ends, so ranges must not share a rowid: 1 to 500 and 501 to 1000 read
    // each row once, while 500 to 1000 would count row 500 twice.
    const std::string sql = std::string(data::kItemQuery) + " WHERE _rowid_ BETWEEN ?1 AND ?2";

    return readPartsInParallel(
        readers, ranges.size(), [&](std::size_t reader, const auto& takePart, ScanCounts& counts) {
            sqlite3* db = connections[reader].get();
            // Prepared once per reader and run again for each part with new bounds.
            const Statement statement = prepare(db, sql, shownPath);
            sqlite3_stmt* raw = statement.get();
            const int columns = sqlite3_column_count(raw);
            while (const std::optional<std::size_t> part = takePart()) {
                sqlite3_bind_int64(raw, 1, ranges[*part].first);
                sqlite3_bind_int64(raw, 2, ranges[*part].last);
                int stepped = 0;
                while ((stepped = sqlite3_step(raw)) == SQLITE_ROW) {
                    for (int c = 0; c < columns; ++c) {
                        sqlite3_value* value = sqlite3_column_value(raw, c);
                        if (sqlite3_value_type(value) == SQLITE_NULL)
                            continue;
                        // The text is asked for before the length, so a number is converted first
                        // and its length is that of the text: the integer 1234 adds 4 bytes. A
                        // null pointer adds nothing to touched.
                        const unsigned char* text = sqlite3_value_text(value);
                        counts.payload += std::uint64_t(sqlite3_value_bytes(value));
                        counts.touched += text ? text[0] : 0;
                    }
                    ++counts.rows;
                }
                // The loop ends on any result but a row, and only SQLITE_DONE means the range was
                // read to its end; an error must not pass for a short part.
                if (stepped != SQLITE_DONE)
                    throw BenchError("cannot read '" + shownPath + "' in the parallel scan: " + sqlite3_errmsg(db));
                // SQLite refuses new bindings on a statement that has been stepped and not reset,
                // so the next part depends on this.
                sqlite3_reset(raw);
            }
        });
}

} // namespace bench
