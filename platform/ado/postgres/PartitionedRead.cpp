#include "PartitionedRead.h"

#include "PlainRead.h"
#include "RangeReader.h"
#include "RowValues.h"
#include "ServerStatement.h"

#include "ado/OleException.h"
#include "ado/ReaderCount.h"

#include <algorithm>
#include <limits>

namespace ado::postgres {
namespace {

// As for a file: parts of at most about this much, several a reader.
constexpr std::uint64_t kPartBytes = std::uint64_t(8) << 20;
constexpr std::size_t kPartsPerReader = 4;
constexpr std::size_t kMaxParts = 4096;

// The server makes COPY's rows at about 1.3 times the cost of its result rows, and a
// reader takes them in about half the processor time: copying pays where the
// readers fill the processors the process may run on, and their time is the bound.
// Fewer readers keep up with their servers, whose rows they take one at a time.
bool readsByCopy(std::size_t readers)
{
    return readers > 1 && readers >= usableProcessors();
}

// Snapshot names are hexadecimal numbers and dashes; anything else is not put into a statement.
bool isSnapshotName(const std::string& name)
{
    return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || c == '-';
    });
}

// The connection kept from the last read in parts, else a new one, in the transaction
// whose snapshot the readers share. The server may have ended the kept one just now.
std::unique_ptr<ServerConnection> inSnapshotTransaction(KeptConnection& kept, const ConnectParameters& parameters)
{
    try {
        if (std::unique_ptr<ServerConnection> connection = kept.take()) {
            RangeReader::beginReadTransaction(*connection);
            return connection;
        }
    } catch (const EOleException&) {
    }
    auto connection = std::make_unique<ServerConnection>(parameters);
    RangeReader::beginReadTransaction(*connection);
    return connection;
}

} // namespace

std::vector<BlockRange> partRanges(std::uint64_t blocks, std::uint64_t bytes, std::size_t readers)
{
    std::size_t parts
        = std::min<std::size_t>(std::max<std::uint64_t>(readers * kPartsPerReader, bytes / kPartBytes + 1), kMaxParts);
    parts = std::size_t(std::clamp<std::uint64_t>(parts, 1, std::max<std::uint64_t>(blocks, 1)));
    std::vector<BlockRange> ranges;
    std::uint64_t first = 0;
    for (std::size_t part = 1; part < parts; ++part) {
        const std::uint64_t end = blocks * part / parts;
        ranges.push_back({first, end});
        first = end;
    }
    ranges.push_back({first, kNoBlock}); // and blocks added since the table was looked at
    return ranges;
}

std::unique_ptr<ProviderCursor> openInParts(ServerConnection& connection, const ConnectParameters& parameters,
                                            const std::string& sql, const PGresult* described,
                                            std::optional<std::size_t> readers,
                                            const std::shared_ptr<OpenResults>& results,
                                            const std::shared_ptr<KeptConnection>& kept, bool& askedServer)
{
    const std::optional<PlainRead> read = plainRead(connection, sql, described, askedServer);
    if (!read)
        return nullptr;
    const std::size_t wanted = readers ? *readers : defaultReaders(read->bytes, kServerReaderCost);
    if (wanted == 0 || !scansWhole(connection, sql))
        return nullptr;

    auto shared = std::make_shared<RangeReader::Shared>();
    shared->sql = sql;
    shared->select = read->select;
    shared->rangeSql = read->rangeSql;
    shared->columns = describeColumns(described);
    std::string snapshot;
    std::unique_ptr<ServerConnection> exporter;
    try {
        exporter = inSnapshotTransaction(*kept, parameters);
        if (wanted > 1) {
            snapshot = firstValue(runStatement(*exporter, "SELECT pg_export_snapshot()").get());
            if (!isSnapshotName(snapshot))
                return nullptr;
        }
        if (!scansRange(*exporter, *read))
            return nullptr;
        RangeReader::prepareRange(*exporter, read->rangeSql);
        // Within the snapshot, the statement must still give the columns the session described.
        exporter->send(Request::Query, sql, [&](PGconn* c) { return PQsendDescribePrepared(c, "range"); });
        const ResultHandle range = exporter->onlyResult(sql);
        if (PQresultStatus(range.get()) != PGRES_COMMAND_OK
            || describeColumns(range.get()).columns != shared->columns.columns)
            return nullptr;
    } catch (const EOleException&) {
        return nullptr; // the session reads it, and reports what is wrong
    }
    shared->ranges = partRanges(read->blocks, read->bytes, wanted);
    const std::size_t parts = shared->ranges.size();
    shared->byCopy = readsByCopy(std::min(wanted, parts));

    std::vector<std::unique_ptr<PartReader>> partReaders;
    partReaders.push_back(std::make_unique<RangeReader>(std::move(exporter), shared, kept));
    for (std::size_t i = 1; i < std::min(wanted, parts); ++i)
        partReaders.push_back(std::make_unique<RangeReader>(parameters, snapshot, shared));
    return std::make_unique<PartitionedCursor>(shared->columns.columns, parts, read->bytes, std::move(partReaders),
                                               results);
}

} // namespace ado::postgres
