#include "RangeReader.h"

#include "PlainRead.h"
#include "ServerStatement.h"

#include "ado/OleException.h"
#include "ado/ValueSinks.h"
#include "dataset/RowCodec.h"

#include <algorithm>
#include <bit>

namespace ado::postgres {
namespace {

constexpr const char* kRangeStatement = "range";

} // namespace

RangeReader::RangeReader(std::unique_ptr<ServerConnection> connection, std::shared_ptr<const Shared> shared,
                         std::shared_ptr<KeptConnection> kept)
    : connection_(std::move(connection)), shared_(std::move(shared)), kept_(std::move(kept))
{
    const std::vector<ServerType>& types = shared_->columns.serverTypes;
    allText_ = std::all_of(types.begin(), types.end(), [](ServerType type) { return type == ServerType::Text; });
    texts_.resize(types.size());
}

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
            if (allText_)
                writeTextRow(result.get(), rows);
            else
                writeRow(result.get(), rows);
            continue;
        }
        if (status != PGRES_TUPLES_OK)
            connection.fail(result.get(), Request::Query, sql);
        while (connection.nextResult(sql)) {
        }
        return;
    }
}

// Each value's place and length asked of libpq once, then the row written in one go.
void RangeReader::writeTextRow(const PGresult* row, PartRows& rows)
{
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < texts_.size(); ++i) {
        const int column = int(i);
        texts_[i] = PQgetisnull(row, 0, column)
            ? RowText{}
            : RowText::of({PQgetvalue(row, 0, column), std::size_t(PQgetlength(row, 0, column))});
        bytes += texts_[i].text.size();
    }
    char* const out = rows.beginRow(bytes + texts_.size() * ds::rowcodec::kMaxVarint);
    rows.endRow(ado::putTexts(out, texts_));
}

void RangeReader::writeRow(const PGresult* row, PartRows& rows)
{
    const ResultColumns& described = shared_->columns;
    const int count = int(described.columns.size());
    std::size_t bytes = 0;
    for (int i = 0; i < count; ++i)
        bytes += std::size_t(PQgetlength(row, 0, i)) + ds::rowcodec::kMaxVarint;
    char* out = rows.beginRow(bytes);
    EncodedRowSink sink{out};
    for (int i = 0; i < count; ++i) {
        const ds::FieldDesc& column = described.columns[std::size_t(i)];
        try {
            readColumn(row, i, described.serverTypes[std::size_t(i)], column.name, shared_->sql, bytes_, sink);
        } catch (const EOleException&) {
            rows.valueFailed(std::size_t(i), std::current_exception());
            sink.null();
        }
    }
    rows.endRow(out);
}

void RangeReader::finished() noexcept
{
    try {
        if (connection_ && connection_->handle()) {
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
