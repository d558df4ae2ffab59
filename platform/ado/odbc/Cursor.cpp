/*
 * Reads one statement's rows forward in blocks and passes them on as variants or packet rows. The
 * constructor describes the columns, binds an array to each short one and fetches the first block;
 * next and writeRemainingRows then move row_ through the block and call fetchBlock when it is used
 * up. The driver writes into values, lengths, rowStatus_ and fetched_ at each fetch, so these must
 * keep their addresses and sizes once bind has run. Values that are long, cut or converted live in
 * the column's whole string instead, which textOf hands out.
 */
#include "Cursor.h"

#include "WideText.h"

#include "ado/OleException.h"
#include "ado/ValueSinks.h"

#include <algorithm>
#include <cstring>

namespace ado::odbc {
namespace {

// A block of rows takes about this much room in its bound arrays. Where each fetch may
// wait for the server, and so runs under a silence bound of its own (a thread for the
// call), the blocks are larger, so that there are fewer of them.
constexpr std::size_t kBlockBytes = 1 << 20;
constexpr SQLULEN kMostBlockRows = 1024;
constexpr std::size_t kStreamedBlockBytes = 8 << 20;
constexpr SQLULEN kMostStreamedBlockRows = 8192;
// A long value comes from the driver in parts of this size.
constexpr std::size_t kPartBytes = 64 * 1024;
constexpr SQLULEN kNoRow = SQLULEN(-1);

// Bytes the driver needs for the terminating zero, which must come off a buffer's size before
// judging what fits; binary data has none.
std::size_t terminatorOf(SQLSMALLINT cType)
{
    return cType == SQL_C_WCHAR ? sizeof(SQLWCHAR) : cType == SQL_C_CHAR ? 1 : 0;
}

template <typename Value> Value valueAt(const char* data)
{
    Value value;
    std::memcpy(&value, data, sizeof value);
    return value;
}

// ODBC gives the fraction in nanoseconds and fromCivil gets microseconds, so 123456789 becomes
// 123456.
core::DateTime dateTimeOf(const SQL_TIMESTAMP_STRUCT& stamp)
{
    return core::fromCivil(
        {stamp.year, stamp.month, stamp.day, stamp.hour, stamp.minute, stamp.second, int(stamp.fraction / 1000)});
}

} // namespace

// The order is fixed: bind sizes its arrays from the layouts describe finds, and the first fetch
// fills those arrays. The generation is noted so that a later reconnect can be noticed.
Cursor::Cursor(DriverConnection& connection, StatementHandle statement, std::string sql)
    : connection_(connection),
      statement_(std::move(statement)),
      sql_(std::move(sql)),
      generation_(connection.generation())
{
    // A driver that counted the rows has them all already; one that did not may
    // still be receiving them, so its fetches wait for the server.
    SQLLEN counted = -1;
    streaming_ = !SQL_SUCCEEDED(SQLRowCount(statement_.get(), &counted)) || counted < 0;
    describe();
    bind();
    fetchBlock();
    connection_.cursorOpened(); // last: a cursor that failed to open has no end to count
}

// A statement of a replaced connection is let go, not freed again. A counted or fully read result
// needs no watch, so its handle is left to the member's own destructor.
Cursor::~Cursor()
{
    connection_.cursorClosed();
    if (connection_.generation() != generation_) {
        statement_.release(); // freed with the connection it belonged to
        return;
    }
    // Freeing a statement whose rows still arrive may wait for the server.
    if (streaming_ && !atEnd_)
        connection_.watchedQuietly([this] { statement_.reset(); });
}

void Cursor::failed() const
{
    connection_.fail(SQL_HANDLE_STMT, statement_.get(), Request::Query, sql_);
}

void Cursor::describe()
{
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(statement_.get(), &count)))
        failed();
    const bool wideText = connection_.textEncoding() == TextEncoding::Utf16;
    bound_.resize(std::size_t(count));
    std::u16string name(128, u'\0');
    for (SQLSMALLINT i = 0; i < count; ++i) {
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        auto describeColumn = [&] {
            return SQLDescribeColW(statement_.get(), SQLUSMALLINT(i + 1), wide(name), SQLSMALLINT(name.size()),
                                   &nameLength, &type, &size, &digits, &nullable);
        };
        SQLRETURN rc = describeColumn();
        // nameLength leaves out the terminator: a name of 127 units fits the buffer of 128, while
        // one of 128 is cut and asked for again with room for 129.
        if (SQL_SUCCEEDED(rc) && std::size_t(nameLength) >= name.size()) {
            name.assign(std::size_t(nameLength) + 1, u'\0');
            rc = describeColumn();
        }
        if (!SQL_SUCCEEDED(rc))
            failed();
        const std::size_t shown = std::min(std::size_t(std::max<SQLSMALLINT>(nameLength, 0)), name.size() - 1);
        bound_[std::size_t(i)].layout = columnLayout(toUtf8(wide(name), shown), type, size, wideText);
        columns_.push_back(bound_[std::size_t(i)].layout.desc);
    }
    rowTexts_.resize(bound_.size());
}

// Chooses the rows per block, tells the driver and hands it the arrays to fill. The arrays are
// allocated after the row count has been read back, because the driver may write that many entries
// into each.
void Cursor::bind()
{
    SQLHSTMT statement = statement_.get();
    std::size_t rowBytes = 0;
    for (const Column& column : bound_) {
        rowBytes += column.layout.width + sizeof(SQLLEN);
        hasLong_ = hasLong_ || column.layout.width == 0;
        allText_ = allText_ && column.layout.kind == ValueKind::Text && column.layout.width > 0;
    }
    // Long values are fetched with SQLGetData, which reads the row the cursor stands on.
    const std::size_t blockBytes = streaming_ ? kStreamedBlockBytes : kBlockBytes;
    const SQLULEN mostRows = streaming_ ? kMostStreamedBlockRows : kMostBlockRows;
    // One varchar(4000) read as UTF-8 takes 4000 * 4 + 1 bytes and 8 for its length on a 64-bit
    // build, 16009 in all, so a 1 MiB block holds 65 rows and an 8 MiB one 523. A row wider than
    // the block still gets 1.
    blockRows_ = hasLong_ ? 1 : std::clamp<SQLULEN>(blockBytes / std::max<std::size_t>(rowBytes, 1), 1, mostRows);
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(statement, SQL_ATTR_ROW_BIND_TYPE, SQLPOINTER(SQL_BIND_BY_COLUMN), 0))
        || !SQL_SUCCEEDED(SQLSetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, SQLPOINTER(blockRows_), 0)))
        blockRows_ = 1;
    // A driver may have changed the size it was given.
    SQLULEN taken = blockRows_;
    if (SQL_SUCCEEDED(SQLGetStmtAttr(statement, SQL_ATTR_ROW_ARRAY_SIZE, &taken, 0, nullptr)) && taken >= 1)
        blockRows_ = taken;
    rowStatus_.assign(blockRows_, SQL_ROW_SUCCESS);
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(statement, SQL_ATTR_ROWS_FETCHED_PTR, &fetched_, 0))
        || !SQL_SUCCEEDED(SQLSetStmtAttr(statement, SQL_ATTR_ROW_STATUS_PTR, rowStatus_.data(), 0)))
        failed();
    for (std::size_t i = 0; i < bound_.size(); ++i) {
        Column& column = bound_[i];
        column.lengths.assign(blockRows_, 0);
        if (column.layout.width == 0)
            continue;
        column.values.assign(column.layout.width * blockRows_, '\0');
        if (!SQL_SUCCEEDED(SQLBindCol(statement, SQLUSMALLINT(i + 1), column.layout.cType, column.values.data(),
                                      SQLLEN(column.layout.width), column.lengths.data())))
            failed();
    }
}

// Replaces the block with the next one and puts row_ on its first row, or sets atEnd_ when no rows
// are left. A statement from before a reconnect is refused first.
void Cursor::fetchBlock()
{
    if (connection_.generation() != generation_)
        throw EOleException(ErrorKind::ConnectionLost, lostConnectionMessage(connection_.database()), sql_);
    row_ = 0;
    fetched_ = 0;
    // wholeRow counts within a block, so a value kept for row 5 of the last block would otherwise
    // pass for row 5 of this one.
    for (Column& column : bound_)
        column.wholeRow = kNoRow;
    SQLHSTMT statement = statement_.get();
    auto fetch = [statement] { return SQLFetchScroll(statement, SQL_FETCH_NEXT, 0); };
    // Inside writeRemainingRows a watch already runs around all the fetches, so none is started
    // here.
    const SQLRETURN rc = streaming_ && !watching_ ? connection_.watched(sql_, fetch) : fetch();
    if (rc == SQL_NO_DATA) {
        atEnd_ = true;
        return;
    }
    // A warning is no failure: a value cut short shows in its length and is read again whole.
    // A row the driver could not convert is.
    if (!SQL_SUCCEEDED(rc)
        || (rc == SQL_SUCCESS_WITH_INFO
            && std::find(rowStatus_.begin(), rowStatus_.begin() + std::min(fetched_, blockRows_), SQL_ROW_ERROR)
                != rowStatus_.begin() + std::min(fetched_, blockRows_)))
        failed();
    if (fetched_ == 0) {
        atEnd_ = true;
        return;
    }
    if (hasLong_) {
        if (streaming_ && !watching_)
            connection_.watched(sql_, [this] {
                readLongColumns();
                return SQL_SUCCESS;
            });
        else
            readLongColumns();
    }
}

// Runs right after the fetch, while the cursor stands on the row, so callers may ask for columns
// in any order later. Marking the value as row 0's lets isNull and textOf treat it like a bound
// one.
void Cursor::readLongColumns()
{
    // In column order, as SQLGetData may require.
    for (std::size_t i = 0; i < bound_.size(); ++i) {
        Column& column = bound_[i];
        if (column.layout.width != 0)
            continue;
        bool isNull = false;
        readInParts(i, column.whole, isNull);
        column.lengths[0] = isNull ? SQL_NULL_DATA : SQLLEN(column.whole.size());
        column.wholeRow = 0;
    }
}

// Calls SQLGetData until the value is complete; each call reports the length still left. A char
// text of 150000 bytes reports 150000, 84465 and 18930 and adds 65535, 65535 and 18930 bytes, the
// terminator taking the last byte of a full part. UTF-16 is gathered in raw and converted at the
// end, so a surrogate pair split between parts stays whole.
void Cursor::readInParts(std::size_t index, std::string& into, bool& isNull) const
{
    const Column& column = bound_[index];
    const SQLSMALLINT cType = column.layout.cType;
    const std::size_t room = kPartBytes - terminatorOf(cType);
    std::string raw;
    std::string& parts = column.layout.kind == ValueKind::WideText ? raw : into;
    parts.clear();
    isNull = false;
    std::vector<char> part(kPartBytes);
    for (;;) {
        SQLLEN length = 0;
        const SQLRETURN rc
            = SQLGetData(statement_.get(), SQLUSMALLINT(index + 1), cType, part.data(), SQLLEN(part.size()), &length);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            failed();
        if (length == SQL_NULL_DATA) {
            isNull = true;
            break;
        }
        // The warning code alone may mean something else, so the length must confirm that more
        // follows. With SQL_NO_TOTAL the remainder is unknown and the part is taken as full.
        const bool more = rc == SQL_SUCCESS_WITH_INFO && (length == SQL_NO_TOTAL || std::size_t(length) > room);
        parts.append(part.data(), more ? room : std::min(std::size_t(length), room));
        if (!more)
            break;
    }
    if (column.layout.kind == ValueKind::WideText && !isNull) {
        into.clear();
        appendUtf8(into, reinterpret_cast<const SQLWCHAR*>(raw.data()), raw.size() / sizeof(SQLWCHAR));
    }
}

// A varchar(10) bound as UTF-8 has a width of 41: 40 bytes fit, 41 are cut. An unknown total
// counts as cut. NULL must be ruled out beforehand, since its negative length would turn into a
// huge one.
bool Cursor::isCut(const Column& column, SQLLEN length) const
{
    return length == SQL_NO_TOTAL || std::size_t(length) > column.layout.width - terminatorOf(column.layout.cType);
}

bool Cursor::isNull(std::size_t index) const
{
    return bound_[index].lengths[row_] == SQL_NULL_DATA;
}

// Expects a value that is not NULL. The view points into the block or into whole, so it lasts
// until the next fetch or until whole is refilled for another row.
std::string_view Cursor::textOf(std::size_t index) const
{
    const Column& column = bound_[index];
    if (column.wholeRow == row_)
        return column.whole;
    const SQLLEN length = column.lengths[row_];
    const char* data = column.values.data() + row_ * column.layout.width;
    if (isCut(column, length)) {
        // Longer than its column said: read again whole, from the row the cursor stands on.
        if (blockRows_ > 1
            && !SQL_SUCCEEDED(SQLSetPos(statement_.get(), SQLSETPOSIROW(row_ + 1), SQL_POSITION, SQL_LOCK_NO_CHANGE)))
            failed();
        bool ignored = false;
        readInParts(index, column.whole, ignored);
    } else if (column.layout.kind == ValueKind::WideText) {
        column.whole.clear();
        appendUtf8(column.whole, reinterpret_cast<const SQLWCHAR*>(data), std::size_t(length) / sizeof(SQLWCHAR));
    } else {
        return std::string_view(data, std::size_t(length));
    }
    column.wholeRow = row_;
    return column.whole;
}

// Shared by readValue and writeRow, which differ in the sink they pass. NULL is settled first, as
// the bound bytes mean nothing then.
template <typename Sink> void Cursor::readColumn(std::size_t index, Sink& sink) const
{
    if (isNull(index)) {
        sink.null();
        return;
    }
    const Column& column = bound_[index];
    const char* data = column.values.data() + row_ * column.layout.width;
    switch (column.layout.kind) {
    case ValueKind::Text:
    case ValueKind::WideText: sink.text(textOf(index)); break;
    case ValueKind::Bytes: sink.bytes(textOf(index)); break;
    case ValueKind::Integer: sink.integer(valueAt<SQLBIGINT>(data)); break;
    case ValueKind::Float: sink.floating(valueAt<SQLDOUBLE>(data)); break;
    case ValueKind::Boolean: sink.boolean(data[0] != 0); break;
    case ValueKind::Date: {
        const auto date = valueAt<SQL_DATE_STRUCT>(data);
        sink.dateTime(core::fromCivil({date.year, date.month, date.day}));
        break;
    }
    case ValueKind::Timestamp: sink.dateTime(dateTimeOf(valueAt<SQL_TIMESTAMP_STRUCT>(data))); break;
    case ValueKind::TimeText: {
        // A time of day alone stands on the first day of the clock's count.
        const std::string_view time = textOf(index);
        const auto value = core::parseDateTime("1970-01-01 " + std::string(time));
        if (!value)
            throw EOleException(ErrorKind::ValueWrong,
                                "Column '" + column.layout.desc.name + "' holds '" + std::string(time)
                                    + "', which is not a valid time of day.",
                                sql_);
        sink.dateTime(*value);
        break;
    }
    }
}

void Cursor::requireRow() const
{
    if (atEnd_)
        throw EOleException(ErrorKind::NoRow, "There is no current row.", sql_);
}

// With 3 rows fetched, a call on row 2 makes row_ 3, which is no longer below fetched_, so the
// next block is loaded. At the end it does nothing.
void Cursor::next()
{
    if (atEnd_)
        return;
    if (++row_ < fetched_)
        return;
    fetchBlock();
}

void Cursor::readValue(std::size_t column, core::Variant& out) const
{
    requireRow();
    if (column >= bound_.size())
        throw EOleException(ErrorKind::NoRow, "There is no column " + std::to_string(column) + ".", sql_);
    VariantSink sink{out};
    readColumn(column, sink);
}

void Cursor::writeRow(ds::PacketWriter& writer) const
{
    requireRow();
    if (allText_) {
        writeTextRow(writer);
        return;
    }
    PacketSink sink{writer};
    for (std::size_t i = 0; i < bound_.size(); ++i)
        readColumn(i, sink);
    writer.endRow();
}

// The values are found first and then written into the packet in one go, with
// one check for room for the whole row.
void Cursor::writeTextRow(ds::PacketWriter& writer) const
{
    const std::size_t count = bound_.size();
    std::size_t bytes = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const Column& column = bound_[i];
        const SQLLEN length = column.lengths[row_];
        std::string_view& text = rowTexts_[i];
        if (length == SQL_NULL_DATA)
            text = std::string_view();
        else if (isCut(column, length))
            text = textOf(i);
        else
            text = std::string_view(column.values.data() + row_ * column.layout.width, std::size_t(length));
        bytes += text.size();
    }
    // Views of several cut values can stand side by side here because each column has its own
    // whole string.
    ado::writeTextRow(writer, rowTexts_, bytes);
}

// Starts with the current row and returns the number written: on row 2 of a block of 5 it takes 3
// rows, then goes on block by block until atEnd_. The cursor is used up afterwards.
std::uint64_t Cursor::writeRemainingRows(ds::PacketWriter& writer)
{
    auto writeAll = [&] {
        std::uint64_t rows = 0;
        while (!atEnd_) {
            for (; row_ < fetched_; ++row_, ++rows)
                writeRow(writer);
            fetchBlock();
        }
        return rows;
    };
    if (!streaming_ || watching_)
        return writeAll();
    // One bound for the whole call rather than one per block.
    watching_ = true;
    // Clears the flag on an exception too, so that later single fetches get their own watch again.
    struct Unwatch {
        bool& watching;
        ~Unwatch() { watching = false; }
    } unwatch{watching_};
    return connection_.watched(sql_, writeAll);
}

} // namespace ado::odbc
