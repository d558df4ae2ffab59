#pragma once
#include "ColumnType.h"
#include "ServerConnection.h"

#include "ado/Provider.h"

#include <deque>
#include <string>
#include <vector>

namespace ado::postgres {

// The rows of one query as the server sends them, one at a time (libpq's
// single-row mode), so that no more than the current row is held while the
// rows are read. The columns are those of the result as it ran. Should the
// connection be needed for another statement before the last row, the rows
// still to come are read ahead and kept until they are stepped to; a cursor
// destroyed before its last row has the server stop sending.
class Cursor final : public ProviderCursor {
public:
    // Takes over the query just sent on `connection` and reads its first row.
    Cursor(ServerConnection& connection, std::string sql);
    ~Cursor() override;
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    const std::vector<ds::FieldDesc>& columns() const override { return columns_; }
    bool atEnd() const override { return atEnd_; }
    void next() override;
    void readValue(std::size_t column, core::Variant& out) const override;
    void writeRow(ds::PacketWriter& writer) const override;

    // Reads every row still to come into memory, freeing the connection.
    void readAhead();

private:
    ResultHandle receive();
    ResultHandle receiveFromServer();
    void endStreaming();
    void step();
    void describeColumns(const PGresult* result);
    void requireRow() const;

    ServerConnection& connection_;
    std::string sql_;
    std::vector<ds::FieldDesc> columns_;
    std::vector<ServerType> serverTypes_;
    ResultHandle row_;
    std::deque<ResultHandle> readAhead_;
    bool streaming_ = true;
    bool atEnd_ = false;
    mutable std::string bytes_; // the current bytea value, decoded
};

} // namespace ado::postgres
