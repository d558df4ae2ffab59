#include "MariaParallelScan.h"

#include "BenchError.h"

#include "ado/mariadb/PartitionedRead.h"
#include "ado/mariadb/PlainRead.h"
#include "data/ItemQuery.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <mutex>
#include <thread>

namespace bench {
namespace {

using ado::mariadb::ServerConnection;

struct Counts {
    std::size_t rows = 0;
    std::uint64_t payload = 0;
    std::uintptr_t touched = 0;
};

void readPart(ServerConnection& connection, const std::string& sql, Counts& counts)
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
    connections_.resize(std::min(connections_.size(), readers));
    while (connections_.size() < readers)
        connections_.push_back(std::make_unique<ServerConnection>(parameters));
    for (const auto& connection : connections_)
        connection->readyForStatement();

    const std::string sql(data::kItemQuery);
    const std::optional<ado::mariadb::PlainRead> read = plainRead(*session_, sql, session_->describe(sql));
    if (!read)
        throw BenchError("the parallel scan cannot read the item query in parts: it is no plain read of one table");
    if (!ado::mariadb::beginSnapshots(*session_, *read, connections_) || connections_.size() != readers)
        throw BenchError("the parallel scan could not begin its readers' snapshots under the table's lock");

    // The provider's own ranges for as many readers, so that both read the same parts.
    const std::vector<std::string> statements
        = ado::mariadb::partStatements(*connections_.front(), *read, sql, readers);

    std::atomic<std::size_t> nextPart{0};
    std::mutex lock;
    Counts total;
    std::exception_ptr failure;
    const auto scan = [&](ServerConnection& connection) {
        Counts counts;
        try {
            for (std::size_t part; (part = nextPart++) < statements.size();)
                readPart(connection, statements[part], counts);
            connection.run("COMMIT");
        } catch (...) {
            nextPart = statements.size();
            const std::lock_guard guard(lock);
            if (!failure)
                failure = std::current_exception();
        }
        const std::lock_guard guard(lock);
        total.rows += counts.rows;
        total.payload += counts.payload;
        total.touched += counts.touched;
    };
    {
        std::vector<std::jthread> threads;
        for (std::size_t i = 0; i < readers; ++i)
            threads.emplace_back(scan, std::ref(*connections_[i]));
    }
    if (failure)
        std::rethrow_exception(failure);
    return {total.rows, total.payload + (total.touched == std::uintptr_t(-1) ? 1 : 0)};
}

} // namespace bench
