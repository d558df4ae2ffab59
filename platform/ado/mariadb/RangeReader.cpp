/*
 * Reads parts of a table on a connection of its own and encodes each row into the caller's
 * PartRows. read picks the part's statement from the state shared between readers, readRows
 * streams its result, and rows that are not all text go through writeRow value by value. finished
 * ends the transaction and drops the connection, so no part can be read after it.
 */
#include "RangeReader.h"

#include "ado/OleException.h"
#include "ado/ValueSinks.h"
#include "dataset/RowCodec.h"

namespace ado::mariadb {

RangeReader::RangeReader(std::unique_ptr<ServerConnection> connection, std::shared_ptr<const Shared> shared)
    : connection_(std::move(connection)), shared_(std::move(shared))
{
    allText_ = shared_->columns.allText();
    values_.resize(shared_->columns.columns.size());
}

void RangeReader::read(std::size_t part, PartRows& rows)
{
    try {
        readRows(shared_->rangeSql.at(part), rows);
    } catch (const EOleException& error) {
        // Reports the caller's statement in place of the range statement, keeping the kind,
        // message and codes.
        throw EOleException(error.kind(), error.what(), shared_->sql, {error.code(), error.sqlState()});
    }
}

void RangeReader::readRows(const std::string& sql, PartRows& rows)
{
    ServerConnection& connection = *connection_;
    connection.query(sql);
    MYSQL_RES* result = connection.useResult(sql);
    // Within the snapshot, the statement must still give the columns the session described.
    if (describeColumns(result).columns != shared_->columns.columns) {
        // The result still has unread rows here, so the connection is given up rather than
        // drained.
        connection.abandon();
        throw EOleException(ErrorKind::Locked, "The table changed while it was read; read it again.", sql);
    }
    while (MYSQL_ROW row = connection.fetchRow(sql)) {
        if (!rows.wanted()) {
            connection.abandon(); // reading on would take every row; the server ends the statement with the connection
            return;
        }
        rowValues(result, row, values_);
        if (allText_) {
            std::size_t bytes = 0;
            for (const RowText& value : values_)
                bytes += value.text.size();
            // Reserves an upper bound before encoding: all the text plus kMaxVarint bytes a value.
            // endRow then receives where the row really ended.
            char* const out = rows.beginRow(bytes + values_.size() * ds::rowcodec::kMaxVarint);
            rows.endRow(ado::putTexts(out, values_));
        } else {
            writeRow(rows);
        }
    }
    connection.endResult();
}

void RangeReader::writeRow(PartRows& rows)
{
    const ResultColumns& described = shared_->columns;
    std::size_t bytes = 0;
    for (const RowText& value : values_)
        bytes += value.text.size() + ds::rowcodec::kMaxVarint;
    char* out = rows.beginRow(bytes);
    EncodedRowSink sink{out};
    for (std::size_t i = 0; i < values_.size(); ++i) {
        try {
            readColumn(values_[i], described.serverTypes[i], described.columns[i].name, shared_->sql, sink);
        } catch (const EOleException&) {
            // A value that cannot be converted does not end the read: its error is kept under its
            // column, and a null holds its place so that later columns stay aligned.
            rows.valueFailed(i, std::current_exception());
            sink.null();
        }
    }
    rows.endRow(out);
}

void RangeReader::finished() noexcept
{
    try {
        if (connection_ && connection_->handle())
            connection_->run("COMMIT");
    } catch (...) { // the transaction ends with the connection
    }
    connection_.reset();
}

} // namespace ado::mariadb
