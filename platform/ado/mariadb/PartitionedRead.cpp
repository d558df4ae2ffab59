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

// Begins every reader's snapshot while the table takes no commit; those that cannot are left out.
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

} // namespace

std::unique_ptr<ProviderCursor> openInParts(ServerConnection& connection, const ConnectParameters& parameters,
                                            const std::string& sql, const ServerConnection::Described& described,
                                            std::optional<std::size_t> readers,
                                            const std::shared_ptr<OpenResults>& results)
{
    const std::optional<PlainRead> read = plainRead(connection, sql, described);
    if (!read)
        return nullptr;
    const std::size_t wanted = readers ? *readers : defaultReaders(read->bytes, kServerReaderCost);
    if (wanted == 0 || !scansWhole(connection, sql))
        return nullptr;

    std::vector<std::unique_ptr<ServerConnection>> connections = connectReaders(parameters, wanted);
    if (connections.empty() || !beginSnapshots(connection, *read, connections))
        return nullptr;

    auto shared = std::make_shared<RangeReader::Shared>();
    shared->sql = sql;
    shared->columns = described.result;
    try {
        // One reader reads the whole table with the statement itself, ahead of a row-by-row copy.
        const std::size_t parts = connections.size() == 1
            ? 1
            : std::min<std::size_t>(
                std::max<std::uint64_t>(connections.size() * kPartsPerReader, read->bytes / kPartBytes + 1), kMaxParts);
        const std::vector<std::string> starts = partStarts(*connections.front(), *read, parts);
        for (std::size_t part = 0; part <= starts.size(); ++part)
            shared->rangeSql.push_back(starts.empty()
                                           ? sql
                                           : read->rangeSql(part == 0 ? std::string() : starts[part - 1],
                                                            part == starts.size() ? std::string() : starts[part]));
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
