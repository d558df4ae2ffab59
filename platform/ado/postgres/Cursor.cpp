/*
 * Steps through a query's rows as libpq delivers them in single-row mode and hands the current
 * row's values to a variant or a packet. Results come through receive(), which drains the
 * read-ahead queue before it turns to the server, and step() then tells a row from the query's
 * end. While streaming_ is true the connection still owes this cursor results; endStreaming()
 * clears it and tells the connection.
 */
#include "Cursor.h"

#include "RowValues.h"

#include "ado/OleException.h"
#include "ado/ValueSinks.h"

namespace ado::postgres {

ResultColumns describeColumns(const PGresult* result)
{
    ResultColumns described;
    const int count = PQnfields(result);
    described.columns.reserve(std::size_t(count));
    described.serverTypes.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const ColumnType type = columnType(PQftype(result, i), PQfmod(result, i));
        ds::FieldDesc desc;
        desc.name = PQfname(result, i);
        desc.type = type.fieldType;
        desc.size = type.size;
        described.columns.push_back(std::move(desc));
        described.serverTypes.push_back(type.serverType);
    }
    return described;
}

Cursor::Cursor(ServerConnection& connection, std::string sql) : connection_(connection), sql_(std::move(sql))
{
    connection_.streamingStarted(*this);
    try {
        row_ = receive();
        // Must come before step(), which gives up a result that is not a row: a query without rows
        // starts with its final PGRES_TUPLES_OK, which still carries the columns.
        describeColumns(row_.get());
        step();
    } catch (...) {
        // The destructor does not run when the constructor throws, so the connection is told here,
        // unless receiveFromServer() has already done so.
        if (streaming_)
            endStreaming();
        throw;
    }
}

Cursor::~Cursor()
{
    if (!streaming_)
        return;
    // Reading on would take every remaining row, and asking the server to cancel may
    // wait on it without a bound: the connection is given up instead.
    connection_.abandon();
    endStreaming();
}

void Cursor::describeColumns(const PGresult* result)
{
    if (!result)
        return;
    ResultColumns described = postgres::describeColumns(result);
    columns_ = std::move(described.columns);
    serverTypes_ = std::move(described.serverTypes);
}

ResultHandle Cursor::receive()
{
    if (readAhead_.empty())
        return streaming_ ? receiveFromServer() : nullptr;
    ResultHandle result = std::move(readAhead_.front());
    readAhead_.pop_front();
    return result;
}

ResultHandle Cursor::receiveFromServer()
{
    try {
        ResultHandle result = connection_.nextResult(sql_);
        if (result && PQresultStatus(result.get()) == PGRES_SINGLE_TUPLE)
            return result;
        // The query's last result (its end, or its failure): libpq is free for the next statement
        // once it has said that nothing more follows.
        while (connection_.nextResult(sql_)) {
        }
        endStreaming();
        return result;
    } catch (...) { // the connection was lost: no more rows come
        endStreaming();
        throw;
    }
}

void Cursor::endStreaming()
{
    streaming_ = false;
    connection_.streamingEnded();
}

void Cursor::readAhead()
{
    // The final result is queued too, so that step() finds the end there: two rows still to come
    // leave three entries. If the query fails on the way, its error waits in the queue until
    // next() reaches it.
    while (streaming_)
        readAhead_.push_back(receiveFromServer());
}

void Cursor::step()
{
    if (row_ && PQresultStatus(row_.get()) == PGRES_SINGLE_TUPLE)
        return;
    // Set before the status check, so that a failed query also counts as ended: next() then does
    // nothing and reading a value throws NoRow.
    atEnd_ = true;
    const ResultHandle last = std::move(row_);
    if (PQresultStatus(last.get()) != PGRES_TUPLES_OK)
        connection_.fail(last.get(), Request::Query, sql_);
}

void Cursor::next()
{
    if (atEnd_)
        return;
    row_ = receive();
    step();
}

void Cursor::requireRow() const
{
    if (atEnd_)
        throw EOleException(ErrorKind::NoRow, "There is no current row.", sql_);
}

void Cursor::readValue(std::size_t column, core::Variant& out) const
{
    requireRow();
    VariantSink sink{out};
    // at() also guards the unchecked serverTypes_[column] below, as both vectors hold one entry
    // per result column.
    const ds::FieldDesc& desc = columns_.at(column);
    readColumn(row_.get(), int(column), serverTypes_[column], desc.name, sql_, bytes_, sink);
}

void Cursor::writeRow(ds::PacketWriter& writer) const
{
    requireRow();
    PacketSink sink{writer};
    const int count = int(columns_.size());
    for (int i = 0; i < count; ++i)
        readColumn(row_.get(), i, serverTypes_[std::size_t(i)], columns_[std::size_t(i)].name, sql_, bytes_, sink);
    writer.endRow();
}

} // namespace ado::postgres
