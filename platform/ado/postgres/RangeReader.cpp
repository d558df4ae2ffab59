#include "RangeReader.h"

#include "ErrorMessage.h"
#include "PlainRead.h"
#include "ServerStatement.h"

#include "ado/OleException.h"
#include "ado/ValueSinks.h"
#include "dataset/RowCodec.h"

#include <algorithm>
#include <bit>
#include <memory>
#include <span>

namespace ado::postgres {
namespace {

// openInParts() describes the statement under this same name, so the two must agree.
constexpr const char* kRangeStatement = "range";

struct CopiedRowFreer {
    void operator()(char* data) const { PQfreemem(data); }
};
using CopiedRow = std::unique_ptr<char, CopiedRowFreer>;

} // namespace

RangeReader::RangeReader(std::unique_ptr<ServerConnection> connection, std::shared_ptr<const Shared> shared,
                         std::shared_ptr<KeptConnection> kept)
    : connection_(std::move(connection)),
      shared_(std::move(shared)),
      kept_(std::move(kept)),
      copiedRow_(shared_->columns.columns.size()),
      values_(shared_->columns.columns.size())
{
    const std::vector<ServerType>& types = shared_->columns.serverTypes;
    allText_ = std::all_of(types.begin(), types.end(), [](ServerType type) { return type == ServerType::Text; });
}

// Only stores what begin() needs to connect. With no kept_, finished() commits but hands the
// connection to nobody.
RangeReader::RangeReader(ConnectParameters parameters, std::string snapshot, std::shared_ptr<const Shared> shared)
    : RangeReader(nullptr, std::move(shared), nullptr)
{
    parameters_ = std::move(parameters);
    snapshot_ = std::move(snapshot);
}

void RangeReader::beginReadTransaction(ServerConnection& connection)
{
    runStatement(connection, "BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY");
}

void RangeReader::prepareRange(ServerConnection& connection, const std::string& rangeSql)
{
    connection.send(Request::Query, rangeSql,
                    [&](PGconn* c) { return PQsendPrepare(c, kRangeStatement, rangeSql.c_str(), 2, nullptr); });
    const ResultHandle prepared = connection.onlyResult(rangeSql);
    if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
        connection.fail(prepared.get(), Request::Query, rangeSql);
}

bool RangeReader::begin() noexcept
{
    if (connection_)
        return true;
    try {
        connection_ = std::make_unique<ServerConnection>(*parameters_);
        beginReadTransaction(*connection_);
        runStatement(*connection_, "SET TRANSACTION SNAPSHOT '" + snapshot_ + "'");
        if (!shared_->byCopy)
            prepareRange(*connection_, shared_->rangeSql);
        return true;
    } catch (...) {
        // The snapshot is gone once every part was read (its exporter has ended), or the
        // server refused another connection: the other readers read the parts.
        connection_.reset();
        return false;
    }
}

void RangeReader::read(std::size_t part, PartRows& rows)
{
    if (shared_->byCopy)
        copyPart(part, rows);
    else
        streamPart(part, rows);
}

void RangeReader::streamPart(std::size_t part, PartRows& rows)
{
    ServerConnection& connection = *connection_;
    const BlockRange& range = shared_->ranges.at(part);
    const std::string first = blockTid(range.first);
    const std::string end = blockTid(range.end);
    const char* values[] = {first.c_str(), end.c_str()};
    const std::string& sql = shared_->sql;
    connection.send(Request::Query, sql, [&](PGconn* c) {
        return PQsendQueryPrepared(c, kRangeStatement, 2, values, nullptr, nullptr, 0) && PQsetSingleRowMode(c);
    });
    for (;;) {
        if (!rows.wanted()) {
            connection.abandon(); // reading on would take every row; the server ends the statement with the connection
            return;
        }
        const ResultHandle result = connection.nextResult(sql);
        const ExecStatusType status = PQresultStatus(result.get());
        if (status == PGRES_SINGLE_TUPLE) {
            // Each value's place and length asked of libpq once.
            const PGresult* row = result.get();
            for (std::size_t i = 0; i < values_.size(); ++i) {
                const int column = int(i);
                values_[i] = PQgetisnull(row, 0, column)
                    ? RowText{}
                    : RowText::of({PQgetvalue(row, 0, column), std::size_t(PQgetlength(row, 0, column))});
            }
            writeRow(values_, rows);
            continue;
        }
        if (status != PGRES_TUPLES_OK)
            connection.fail(result.get(), Request::Query, sql);
        while (connection.nextResult(sql)) {
        }
        return;
    }
}

void RangeReader::copyPart(std::size_t part, PartRows& rows)
{
    ServerConnection& connection = *connection_;
    const BlockRange& range = shared_->ranges.at(part);
    const std::string copy = copyOfBlocks(shared_->select, range.first, range.end);
    const std::string& sql = shared_->sql;
    // Sent as the extended protocol sends a statement: one statement, and nothing after it.
    connection.send(Request::Query, sql, [&](PGconn* c) {
        return PQsendQueryParams(c, copy.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    });
    const ResultHandle started = connection.nextResult(sql);
    if (PQresultStatus(started.get()) != PGRES_COPY_OUT)
        connection.fail(started.get(), Request::Query, sql);
    for (;;) {
        if (!rows.wanted()) {
            connection.abandon();
            return;
        }
        char* data = nullptr;
        const int got = PQgetCopyData(connection.handle(), &data, 1);
        if (got > 0) {
            const CopiedRow copied(data);
            if (!copiedRow_.split({data, std::size_t(got)}))
                failCopy(connection);
            writeRow(copiedRow_.values(), rows);
        } else if (got == 0) {
            // A connection that broke while rows were awaited leaves libpq waiting for more.
            if (PQstatus(connection.handle()) == CONNECTION_BAD)
                connection.fail(nullptr, Request::Query, sql);
            connection.await(false, sql);
        } else if (got == -1) {
            break; // the rows' end, or the server's error in the copy's result
        } else {
            connection.fail(nullptr, Request::Query, sql);
        }
    }
    const ResultHandle ended = connection.nextResult(sql);
    if (PQresultStatus(ended.get()) != PGRES_COMMAND_OK)
        connection.fail(ended.get(), Request::Query, sql);
    while (connection.nextResult(sql)) {
    }
}

void RangeReader::writeRow(std::span<const RowText> values, PartRows& rows)
{
    std::size_t bytes = 0;
    for (const RowText& value : values)
        bytes += value.text.size() + ds::rowcodec::kMaxVarint;
    // A converted value takes at most as many bytes as a length does; a decoded bytea fewer than its text.
    char* out = rows.beginRow(bytes);
    if (allText_) {
        rows.endRow(ado::putTexts(out, values));
        return;
    }
    const ResultColumns& described = shared_->columns;
    EncodedRowSink sink{out};
    for (std::size_t i = 0; i < values.size(); ++i) {
        try {
            readValue(values[i], described.serverTypes[i], described.columns[i].name, shared_->sql, bytes_, sink);
        } catch (const EOleException&) {
            rows.valueFailed(i, std::current_exception());
            sink.null();
        }
    }
    rows.endRow(out);
}

void RangeReader::failCopy(ServerConnection& connection)
{
    // Not a row of the columns described: nothing more on the connection can be trusted.
    const std::string database = connection.database();
    connection.abandon();
    throw EOleException(ErrorKind::ConnectionLost, lostConnectionMessage(database), shared_->sql);
}

void RangeReader::finished() noexcept
{
    try {
        if (connection_ && connection_->handle()) {
            // The commit comes first because give() closes a connection that is still in a
            // transaction.
            runStatement(*connection_, "COMMIT");
            if (kept_) {
                // Prepared statements outlive the transaction; the next read prepares its own.
                runStatement(*connection_, std::string("DEALLOCATE ") + kRangeStatement);
                kept_->give(std::move(connection_));
            }
        }
    } catch (...) { // the transaction ends with the connection, which goes with the cursor
    }
}

} // namespace ado::postgres
