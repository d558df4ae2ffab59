#pragma once
#include "ColumnLayout.h"
#include "DriverConnection.h"

#include "ado/Provider.h"
#include "ado/ValueSinks.h"

#include <string>
#include <vector>

namespace ado::odbc {

// The rows of one executed statement, read forward in blocks: every column is
// bound to an array (column-wise), and each fetch fills a block of rows
// (SQL_ATTR_ROW_ARRAY_SIZE) with as many rows as take about a megabyte. Long
// columns (text without a declared width, wide binary) are fetched in parts with
// SQLGetData instead, a row at a time; so is the rare value longer than its
// column said, read again from its row within the block, or, where the driver
// cannot read within a block, from a row fetched alone. Where the driver did not count the rows at once (so that it may
// still be reading them from the server), each fetch runs under the connection's
// silence bound, and the blocks are larger. The columns are those of the result
// as it ran.
class Cursor final : public ProviderCursor {
public:
    // Takes over `statement`, just executed on `connection`, and fetches its first rows.
    Cursor(DriverConnection& connection, StatementHandle statement, std::string sql);
    ~Cursor() override;
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    const std::vector<ds::FieldDesc>& columns() const override { return columns_; }
    bool atEnd() const override { return atEnd_; }
    void next() override;
    void readValue(std::size_t column, core::Variant& out) const override;
    void writeRow(ds::PacketWriter& writer) const override;
    std::uint64_t writeRemainingRows(ds::PacketWriter& writer) override;

private:
    struct Column {
        ColumnLayout layout;
        std::vector<char> values; // `rows` values of layout.width bytes each; empty when long
        std::vector<SQLLEN> lengths; // the driver's length or SQL_NULL_DATA for each
        mutable std::string whole; // the value of block row `wholeRow` when long, cut short or converted
        mutable SQLULEN wholeRow = SQLULEN(-1);
    };

    void describe();
    void bind();
    void fetchBlock();
    void readLongColumns();
    void readInParts(std::size_t column, std::string& into, bool& isNull) const;
    bool isCut(const Column& column, SQLLEN length) const;
    bool isNull(std::size_t column) const;
    std::string_view textOf(std::size_t column) const;
    template <typename Sink> void readColumn(std::size_t column, Sink& sink) const;
    void writeTextRow(ds::PacketWriter& writer) const;
    void requireRow() const;
    [[noreturn]] void failed(Request request) const;

    DriverConnection& connection_;
    StatementHandle statement_;
    std::string sql_;
    std::uint64_t generation_;
    std::vector<ds::FieldDesc> columns_;
    std::vector<Column> bound_;
    bool hasLong_ = false;
    bool allText_ = true; // every column UTF-8 text bound in the block
    bool streaming_ = false;
    bool watching_ = false; // a silence bound is already running around the fetches
    SQLULEN blockRows_ = 1;
    SQLULEN fetched_ = 0;
    std::vector<SQLUSMALLINT> rowStatus_;
    SQLULEN row_ = 0;
    bool atEnd_ = false;
    mutable std::vector<RowText> rowTexts_;
};

} // namespace ado::odbc
