#include "PartitionedRead.h"

#include "KeyRanges.h"
#include "PlainRead.h"
#include "RangeReader.h"

#include "ado/OleException.h"
#include "ado/ReaderCount.h"

#include <algorithm>
#include <future>

namespace ado::mariadb {
namespace {

// As for the other server: parts of at most about this much, several a reader.
constexpr std::uint64_t kPartBytes = std::uint64_t(8) << 20;
constexpr std::size_t kPartsPerReader = 4;
constexpr std::size_t kMaxParts = 4096;

// The server spends about twice the client's processor time on each row (a million
// rows: 0.44 s on the server, 0.23 s in the client), all of one connection's on one
// server thread: fewer connections than four leave the client waiting, however few
// processors it has (two processors: 0.28 s with two readers, 0.17 s with four).
constexpr ReaderCost kReaderCost{kServerReaderCost.leastBytes, kServerReaderCost.bytesPerReader, 4};

constexpr const char* kSnapshotTransaction = "START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY";

// `count` connections made at once, each on a thread of its own; those that fail are left out.
std::vector<std::unique_ptr<ServerConnection>> connectReaders(const ConnectParameters& parameters, std::size_t count)
{
    std::vector<std::future<std::unique_ptr<ServerConnection>>> connecting;
    for (std::size_t i = 0; i < count; ++i)
        connecting.push_back(std::async(std::launch::async, [&parameters]() -> std::unique_ptr<ServerConnection> {
            try {
                return std::make_unique<ServerConnection>(parameters);
            } catch (const EOleException&) {
                return nullptr;
            }
        }));
    std::vector<std::unique_ptr<ServerConnection>> readers;
    for (auto& connection : connecting)
        if (std::unique_ptr<ServerConnection> reader = connection.get())
            readers.push_back(std::move(reader));
    return readers;
}

} // namespace

bool beginSnapshots(ServerConnection& session, const PlainRead& read,
                    std::vector<std::unique_ptr<ServerConnection>>& readers)
{
    const auto begin = [&] {
        std::erase_if(readers, [](std::unique_ptr<ServerConnection>& reader) {
            try {
                reader->run(kSnapshotTransaction);
                return false;
            } catch (const EOleException&) {
                return true;
            }
        });
    };
    // One reader alone reads in one snapshot of its own.
    if (readers.size() == 1) {
        begin();
        return !readers.empty();
    }
    try {
        session.run("LOCK TABLES " + read.table + " READ");
    } catch (const EOleException&) {
        return false;
    }
    begin();
    try {
        session.run("UNLOCK TABLES");
    } catch (const EOleException&) {
        return false; // the session's connection went, and its lock with it
    }
    return !readers.empty();
}

std::vector<std::string> partStatements(ServerConnection& reader, const PlainRead& read, const std::string& sql,
                                        std::size_t readers)
{
    // One reader reads the whole table with the statement itself, ahead of a row-by-row copy.
    const std::size_t parts = readers <= 1
        ? 1
        : std::min<std::size_t>(std::max<std::uint64_t>(readers * kPartsPerReader, read.bytes / kPartBytes + 1),
                                kMaxParts);
    const std::vector<std::string> starts = partStarts(reader, read, parts);
    if (starts.empty())
        return {sql};
    std::vector<std::string> statements;
    for (std::size_t part = 0; part <= starts.size(); ++part)
        statements.push_back(read.rangeSql(part == 0 ? std::string() : starts[part - 1],
                                           part == starts.size() ? std::string() : starts[part]));
    return statements;
}

std::unique_ptr<ProviderCursor> openInParts(ServerConnection& connection, const ConnectParameters& parameters,
                                            const std::string& sql, const ServerConnection::Described& described,
                                            std::optional<std::size_t> readers,
                                            const std::shared_ptr<OpenResults>& results)
{
    const std::optional<PlainRead> read = plainRead(connection, sql, described);
    if (!read)
        return nullptr;
    const std::size_t wanted = readers ? *readers : defaultReaders(read->bytes, kReaderCost);
    if (wanted == 0 || !scansWhole(connection, sql))
        return nullptr;

    std::vector<std::unique_ptr<ServerConnection>> connections = connectReaders(parameters, wanted);
    if (connections.empty() || !beginSnapshots(connection, *read, connections))
        return nullptr;

    auto shared = std::make_shared<RangeReader::Shared>();
    shared->sql = sql;
    shared->columns = described.result;
    try {
        shared->rangeSql = partStatements(*connections.front(), *read, sql, connections.size());
    } catch (const EOleException&) {
        return nullptr; // the session reads it, and reports what is wrong
    }

    const std::size_t parts = shared->rangeSql.size();
    std::vector<std::unique_ptr<PartReader>> partReaders;
    for (std::size_t i = 0; i < connections.size() && i < parts; ++i)
        partReaders.push_back(std::make_unique<RangeReader>(std::move(connections[i]), shared));
    return std::make_unique<PartitionedCursor>(shared->columns.columns, parts, read->bytes, std::move(partReaders),
                                               results);
}

} // namespace ado::mariadb
