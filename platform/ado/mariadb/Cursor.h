#pragma once
#include "RowValues.h"
#include "ServerConnection.h"

#include "ado/Provider.h"

#include <deque>
#include <exception>
#include <optional>
#include <string>
#include <vector>

namespace ado::mariadb {

// The rows of one query as the server sends them (mysql_use_result), so that no
// more than the library's buffer and the current row are held while the rows are
// read. Should the connection be needed for another statement before the last
// row, the rows still to come are read ahead and kept until they are stepped to;
// a cursor destroyed before its last row shuts its connection down, which the
// next statement opens again, since the server would otherwise send every row
// (unless they have all arrived already).
class Cursor final : public ProviderCursor {
public:
    // Takes over the query just run on `connection` and reads its first row.
    Cursor(ServerConnection& connection, std::string sql);
    ~Cursor() override;
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    const std::vector<ds::FieldDesc>& columns() const override { return described_.columns; }
    bool atEnd() const override { return atEnd_; }
    void next() override;
    void readValue(std::size_t column, core::Variant& out) const override;
    void writeRow(ds::PacketWriter& writer) const override;
    std::uint64_t writeRemainingRows(ds::PacketWriter& writer) override;

    // Reads every row still to come into memory, freeing the connection.
    void readAhead();

private:
    using OwnedRow = std::vector<std::optional<std::string>>;

    bool receive();
    void endStreaming();
    void requireRow() const;
    void writeCurrentRow(ds::PacketWriter& writer) const;

    ServerConnection& connection_;
    std::string sql_;
    MYSQL_RES* result_ = nullptr; // the connection's while the rows come
    ResultColumns described_;
    bool allText_ = false;
    bool streaming_ = true;
    bool atEnd_ = false;
    std::vector<RowText> values_; // the current row's
    std::deque<OwnedRow> readAhead_;
    OwnedRow owned_; // the current row, when it was read ahead
    std::exception_ptr failure_; // what ended the rows read ahead
};

} // namespace ado::mariadb
