#include "PartitionedRead.h"

#include "DeclaredType.h"
#include "PlainRead.h"
#include "RangeReader.h"
#include "ReadSnapshot.h"
#include "RowidRanges.h"

#include "ado/ReaderCount.h"
#include "core/Quoted.h"

#include <algorithm>

namespace ado::sqlite {
namespace {

// Parts of at most about this much, so that rows read ahead are given back as the
// cursor passes them; and several parts a reader, so that one slowed down by
// another program leaves its later parts to the others.
constexpr std::uint64_t kPartBytes = std::uint64_t(8) << 20;
constexpr std::size_t kPartsPerReader = 4;
constexpr std::size_t kMaxParts = 4096;

std::size_t partCount(std::size_t readers, std::uint64_t bytes)
{
    const std::uint64_t bySize = bytes / kPartBytes + 1;
    return std::size_t(
        std::clamp<std::uint64_t>(std::max<std::uint64_t>(readers * kPartsPerReader, bySize), 1, kMaxParts));
}

StatementHandle prepare(const Database& reader, std::string_view sql)
{
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v2(reader.handle(), sql.data(), int(sql.size()), &raw, nullptr);
    StatementHandle statement(raw);
    if (rc != SQLITE_OK)
        statement.reset();
    return statement;
}

// Ranges of equal width between the smallest and the largest rowid, for a table whose b-tree gave no keys.
std::vector<RowidRange> evenRanges(const Database& reader, const PlainRead& read, std::size_t parts)
{
    const std::string sql
        = "SELECT min(" + read.rowid + "), max(" + read.rowid + ") FROM main." + core::doubleQuoted(read.table);
    const StatementHandle statement = prepare(reader, sql);
    sqlite3_stmt* const raw = statement.get();
    if (!raw || sqlite3_step(raw) != SQLITE_ROW || sqlite3_column_type(raw, 0) == SQLITE_NULL)
        return RowidSplit::evenRanges(0, 0, 1);
    return RowidSplit::evenRanges(sqlite3_column_int64(raw, 0), sqlite3_column_int64(raw, 1), parts);
}

// The database's size as the engine sees it, its write-ahead log included.
std::uint64_t databaseBytes(const Database& database)
{
    const auto number = [&](std::string_view sql) -> std::uint64_t {
        const StatementHandle statement = prepare(database, sql);
        if (!statement || sqlite3_step(statement.get()) != SQLITE_ROW)
            return 0;
        return std::uint64_t(std::max<sqlite3_int64>(sqlite3_column_int64(statement.get(), 0), 0));
    };
    return number("PRAGMA main.page_count") * number("PRAGMA main.page_size");
}

// One reader reads the whole table with the program's own statement, in parts of
// rows as even as the table's estimated size makes them. Twice the parts a size
// alone would take, so that rows longer in memory than in the file (small numbers,
// say) still come in parts of about that size before the last, which takes the rest.
std::unique_ptr<ProviderCursor> readByOne(std::unique_ptr<Database> connection, std::string_view sql,
                                          const std::vector<ds::FieldDesc>& columns, std::uint64_t bytes,
                                          const std::shared_ptr<OpenResults>& results)
{
    StatementHandle statement = prepare(*connection, sql);
    if (!statement || describeColumns(statement.get()) != columns)
        return nullptr;
    const std::size_t bySize = partCount(1, bytes);
    const std::uint64_t partBytes = bytes ? std::max<std::uint64_t>(bytes / bySize, 1) : kPartBytes;
    const std::size_t parts = 2 * bySize;
    std::vector<std::unique_ptr<PartReader>> readers;
    readers.push_back(std::make_unique<RangeReader>(std::move(connection), std::move(statement), parts, partBytes,
                                                    columns, std::string(sql)));
    return std::make_unique<PartitionedCursor>(columns, parts, partBytes * parts, std::move(readers), results);
}

} // namespace

std::unique_ptr<ProviderCursor> openInParts(const Database& database, sqlite3_stmt* statement, std::string_view sql,
                                            std::optional<std::size_t> readers,
                                            const std::shared_ptr<OpenResults>& results)
{
    // Other connections would not see what the session's own transaction changed.
    if (!sqlite3_get_autocommit(database.handle()))
        return nullptr;
    const std::optional<PlainRead> read = plainRead(database, sql);
    if (!read)
        return nullptr;
    const RowidSplit split(database.handle(), read->rootPage);
    // Pages not yet copied back from a write-ahead log are not in the file: a table
    // written there alone shows no size there, and is taken to be the whole database.
    const std::uint64_t bytes = split.estimatedBytes() ? split.estimatedBytes() : databaseBytes(database);
    const std::size_t wanted = readers ? *readers : defaultReaders(bytes, kFileReaderCost);
    if (wanted == 0)
        return nullptr;

    std::vector<std::unique_ptr<Database>> connections = openConsistentReaders(database, wanted);
    // Within the read, the table must still be the one the session's statement reads.
    if (connections.empty() || !readsRange(*connections.front(), *read))
        return nullptr;
    const std::vector<ds::FieldDesc> columns = describeColumns(statement);
    if (connections.size() == 1)
        return readByOne(std::move(connections.front()), sql, columns, bytes, results);

    const std::size_t parts = partCount(connections.size(), bytes);
    std::vector<RowidRange> ranges = split.ranges(parts);
    if (ranges.size() == 1 && parts > 1)
        ranges = evenRanges(*connections.front(), *read, parts);
    const auto shared = std::make_shared<const std::vector<RowidRange>>(std::move(ranges));

    std::vector<std::unique_ptr<PartReader>> partReaders;
    for (std::unique_ptr<Database>& connection : connections) {
        if (partReaders.size() == shared->size())
            break;
        StatementHandle range = prepare(*connection, read->rangeSql);
        if (!range || describeColumns(range.get()) != columns)
            return nullptr;
        partReaders.push_back(
            std::make_unique<RangeReader>(std::move(connection), std::move(range), shared, columns, std::string(sql)));
    }
    return std::make_unique<PartitionedCursor>(columns, shared->size(), bytes, std::move(partReaders),
                                               results);
}

} // namespace ado::sqlite
