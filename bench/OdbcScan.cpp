/*
 * Runs the item query through an ODBC driver and counts its rows and their payload as UTF-8 bytes.
 * A run executes the query, describes its columns, settles how many rows one fetch brings, binds
 * arrays of that size and then fetches until no data is left; each step needs the results of the
 * one before. Columns with a width arrive in the arrays, the others are drawn piece by piece from
 * the current row, and both end in the same counting step.
 */
#include "OdbcScan.h"

#include "ado/odbc/ColumnLayout.h"
#include "ado/odbc/WideText.h"
#include "data/ItemQuery.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace bench {
namespace {

using ado::odbc::Request;

constexpr std::size_t kBlockBytes = 1 << 20;
constexpr SQLULEN kMostBlockRows = 1024;

// With a width, the value of row r starts at values[r * width] and lengths[r] holds its length in
// bytes or SQL_NULL_DATA. Without one, both arrays stay empty and the column is not bound.
struct BoundColumn {
    std::size_t width = 0; // 0: read with SQLGetData
    std::vector<char> values;
    std::vector<SQLLEN> lengths;
};

} // namespace

OdbcScan::OdbcScan(const ado::ConnectionString& settings)
    : connection_(std::make_unique<ado::odbc::DriverConnection>(ado::odbc::driverSettings(settings)))
{
}

std::optional<std::string> OdbcScan::driver() const
{
    return connection_->driverName() + " " + connection_->driverVersion();
}

ScanResult OdbcScan::run()
{
    ado::odbc::DriverConnection& connection = *connection_;
    connection.readyForStatement();
    const std::string sql(data::kItemQuery);
    ado::odbc::StatementHandle statement = connection.newStatement();
    SQLHSTMT handle = statement.get();
    std::u16string text = ado::odbc::toUtf16(sql);
    auto fail = [&] { connection.fail(SQL_HANDLE_STMT, handle, Request::Query, sql); };
    if (!SQL_SUCCEEDED(connection.watched(
            sql, [&] { return SQLExecDirectW(handle, ado::odbc::wide(text), SQLINTEGER(text.size())); })))
        fail();

    const bool wideText = connection.textEncoding() == ado::odbc::TextEncoding::Utf16;
    const SQLSMALLINT cType = wideText ? SQL_C_WCHAR : SQL_C_CHAR;
    // The driver ends each text with a terminator that takes up buffer space but is not part of
    // the length it reports.
    const std::size_t terminator = wideText ? sizeof(SQLWCHAR) : 1;
    SQLSMALLINT count = 0;
    if (!SQL_SUCCEEDED(SQLNumResultCols(handle, &count)))
        fail();
    std::vector<BoundColumn> columns(static_cast<std::size_t>(count));
    std::size_t rowBytes = 0;
    bool anyLong = false;
    for (SQLSMALLINT c = 0; c < count; ++c) {
        SQLWCHAR name[128];
        SQLSMALLINT nameLength = 0, type = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        if (!SQL_SUCCEEDED(SQLDescribeColW(handle, SQLUSMALLINT(c + 1), name, SQLSMALLINT(std::size(name)), &nameLength,
                                           &type, &size, &digits, &nullable)))
            fail();
        // The layout's width stands only for the four character types below. Other types get four
        // bytes for each unit of their size plus the terminator: size 10 with a one-byte
        // terminator gives 41. A size of 0 or above 4000 gives width 0, so the column is read with
        // SQLGetData.
        columns[std::size_t(c)].width = ado::odbc::columnLayout({}, type, size, wideText).width;
        // Every value is read as text, whatever its kind.
        if (type != SQL_CHAR && type != SQL_VARCHAR && type != SQL_WCHAR && type != SQL_WVARCHAR)
            columns[std::size_t(c)].width = size > 0 && size <= 4000 ? size * 4 + terminator : 0;
        rowBytes += columns[std::size_t(c)].width + sizeof(SQLLEN);
        anyLong = anyLong || columns[std::size_t(c)].width == 0;
    }
    // SQLGetData reads from the current row, so one column without a width brings the block down
    // to a single row. Otherwise rows of 2,048 bytes give 1,048,576 / 2,048 = 512 a block, rows of
    // 500 bytes would give 2,097 and are held to 1,024, and a row above a megabyte still gives 1.
    const SQLULEN rows
        = anyLong ? 1 : std::clamp<SQLULEN>(kBlockBytes / std::max<std::size_t>(rowBytes, 1), 1, kMostBlockRows);
    // The driver writes the row count of each block here, so a last block that is only partly
    // filled is read no further than its rows go.
    SQLULEN fetched = 0;
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(handle, SQL_ATTR_ROW_BIND_TYPE, SQLPOINTER(SQL_BIND_BY_COLUMN), 0))
        || !SQL_SUCCEEDED(SQLSetStmtAttr(handle, SQL_ATTR_ROW_ARRAY_SIZE, SQLPOINTER(rows), 0))
        || !SQL_SUCCEEDED(SQLSetStmtAttr(handle, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0)))
        fail();
    for (std::size_t c = 0; c < columns.size(); ++c) {
        BoundColumn& column = columns[c];
        if (column.width == 0)
            continue;
        // The driver keeps these addresses and writes to them at each fetch, so the arrays get
        // their full size before binding and must not be resized afterwards.
        column.values.resize(column.width * rows);
        column.lengths.resize(rows);
        if (!SQL_SUCCEEDED(SQLBindCol(handle, SQLUSMALLINT(c + 1), cType, column.values.data(), SQLLEN(column.width),
                                      column.lengths.data())))
            fail();
    }

    ScanResult result;
    std::uintptr_t touched = 0; // keeps the reads from being optimised away
    std::string utf8;
    std::vector<char> part(64 * 1024);
    // The value's bytes as UTF-8, counted and touched.
    auto take = [&](const char* data, SQLLEN length) {
        // Covers empty values and NULL alike, since SQL_NULL_DATA is negative and passes unchanged
        // through the minimum taken for bound columns.
        if (length <= 0)
            return;
        if (wideText) {
            utf8.clear();
            ado::odbc::appendUtf8(utf8, reinterpret_cast<const SQLWCHAR*>(data),
                                  std::size_t(length) / sizeof(SQLWCHAR));
            data = utf8.data();
            length = SQLLEN(utf8.size());
        }
        result.payloadBytes += std::uint64_t(length);
        touched += static_cast<unsigned char>(data[0]);
    };
    for (;;) {
        const SQLRETURN rc = SQLFetchScroll(handle, SQL_FETCH_NEXT, 0);
        if (rc == SQL_NO_DATA)
            break;
        if (!SQL_SUCCEEDED(rc))
            fail();
        for (SQLULEN r = 0; r < fetched; ++r) {
            for (std::size_t c = 0; c < columns.size(); ++c) {
                const BoundColumn& column = columns[c];
                if (column.width > 0) {
                    // A value longer than its bound room comes cut to it, its length still the whole.
                    take(column.values.data() + r * column.width,
                         std::min(column.lengths[r], SQLLEN(column.width - terminator)));
                    continue;
                }
                std::string whole;
                for (SQLLEN length = 0;;) {
                    const SQLRETURN got
                        = SQLGetData(handle, SQLUSMALLINT(c + 1), cType, part.data(), SQLLEN(part.size()), &length);
                    if (got == SQL_NO_DATA || length == SQL_NULL_DATA)
                        break;
                    if (!SQL_SUCCEEDED(got))
                        fail();
                    const std::size_t room = part.size() - terminator;
                    // The length reported is what was left before this call, or SQL_NO_TOTAL where
                    // the driver cannot tell. With a one-byte terminator the room is 65,535, so a
                    // value of 100,000 bytes fills it once and the second call brings the
                    // remaining 34,465 and ends the loop.
                    const bool more
                        = got == SQL_SUCCESS_WITH_INFO && (length == SQL_NO_TOTAL || std::size_t(length) > room);
                    whole.append(part.data(), more ? room : std::size_t(length));
                    if (!more)
                        break;
                }
                // Converted only when complete, so that a UTF-16 surrogate pair split between two
                // pieces is joined again first.
                take(whole.data(), SQLLEN(whole.size()));
            }
        }
        result.rows += fetched;
    }
    if (touched == std::uintptr_t(-1))
        throw std::logic_error("unreachable");
    return result;
}

} // namespace bench
