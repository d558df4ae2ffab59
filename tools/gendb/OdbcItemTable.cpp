/*
 * Writes the item table over ODBC. writeOdbcItems looks for an existing table, then asks the
 * driver whether table changes can be rolled back, and from that decides whether to fill the final
 * table or a work table. It creates the table without its key, has insertRows fill it in batches,
 * adds the key and commits. RowBatch owns the buffers that the prepared statement reads, so a
 * batch must go through clear, add, bind and execute in that order. Driver errors reach the caller
 * as GenDbError.
 */
#include "OdbcItemTable.h"

#include "TableDefinition.h"

#include "ado/OleException.h"
#include "ado/odbc/DriverConnection.h"
#include "ado/odbc/WideText.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace gendb {
namespace {

using ado::odbc::DriverConnection;
using ado::odbc::Request;
using ado::odbc::StatementHandle;

// Rows sent in one execution of the INSERT: enough that a round trip's cost vanishes.
constexpr std::size_t kRowsPerBatch = 2000;

void run(DriverConnection& connection, const std::string& sql)
{
    StatementHandle statement = connection.newStatement();
    std::u16string text = ado::odbc::toUtf16(sql);
    const SQLRETURN rc = connection.watched(
        sql, [&] { return SQLExecDirectW(statement.get(), ado::odbc::wide(text), SQLINTEGER(text.size())); });
    // SQL_NO_DATA is ODBC's answer when a statement worked but touched no rows, so it is no error
    // here.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        connection.fail(SQL_HANDLE_STMT, statement.get(), Request::Change, sql);
}

// The query asks for no rows, so the server has little more to do than resolve the name. It runs
// before autocommit is switched off, because on PostgreSQL a failed SELECT would leave an open
// transaction unusable.
bool tableExists(DriverConnection& connection, const std::string& quotedTable)
{
    const std::string sql = "SELECT 1 FROM " + quotedTable + " WHERE 1 = 0";
    StatementHandle statement = connection.newStatement();
    std::u16string text = ado::odbc::toUtf16(sql);
    const SQLRETURN rc = connection.watched(
        sql, [&] { return SQLExecDirectW(statement.get(), ado::odbc::wide(text), SQLINTEGER(text.size())); });
    if (SQL_SUCCEEDED(rc))
        return true;
    // 42S02 is ODBC's state for a missing table, 42P01 PostgreSQL's own. Any other error, such as
    // a refused permission, must fail: read as a missing table, it would let the write go on as if
    // nothing were there.
    for (const auto& record : ado::odbc::diagnosticsOf(SQL_HANDLE_STMT, statement.get()))
        if (record.state == "42S02" || record.state == "42P01")
            return false;
    connection.fail(SQL_HANDLE_STMT, statement.get(), Request::Query, sql);
}

// The values of up to kRowsPerBatch rows, bound column by column, each column's
// values as wide as its longest in the batch.
class RowBatch {
public:
    explicit RowBatch(std::size_t columns) : values_(columns), lengths_(columns), widths_(columns) {}

    // `rows` is the most that may be added before the next clear, as add writes by index without a
    // check. Assigning nulls throughout also drops the previous batch's values.
    void clear(std::size_t rows)
    {
        rows_ = 0;
        texts_.assign(rows * values_.size(), std::nullopt);
    }
    void add(const ItemRow& row)
    {
        for (std::size_t c = 0; c < values_.size(); ++c)
            texts_[rows_ * values_.size() + c] = row.values[c];
        ++rows_;
    }
    std::size_t rows() const { return rows_; }

    // Lays the batch out and binds it to `statement`'s parameters.
    SQLRETURN bind(SQLHSTMT statement, bool wideText)
    {
        const std::size_t columns = values_.size();
        for (std::size_t c = 0; c < columns; ++c) {
            std::size_t width = 1;
            for (std::size_t r = 0; r < rows_; ++r)
                if (const auto& text = texts_[r * columns + c])
                    width = std::max(width, wideText ? ado::odbc::toUtf16(*text).size() * 2 : text->size());
            // Leaves room for a terminating zero. With narrow text, a longest value of 5 bytes and
            // 3 rows, each slot has 6 bytes, the buffer has 18, and row 2 starts at byte 12.
            widths_[c] = width + (wideText ? 2 : 1);
            values_[c].assign(widths_[c] * rows_, '\0');
            // Every slot starts as null, and the loop below sets a length just for those with a
            // text. An empty text thus gets length 0 and stays distinct from null.
            lengths_[c].assign(rows_, SQL_NULL_DATA);
            for (std::size_t r = 0; r < rows_; ++r) {
                const auto& text = texts_[r * columns + c];
                if (!text)
                    continue;
                char* slot = values_[c].data() + r * widths_[c];
                if (wideText) {
                    const std::u16string wide = ado::odbc::toUtf16(*text);
                    std::copy_n(reinterpret_cast<const char*>(wide.data()), wide.size() * 2, slot);
                    lengths_[c][r] = SQLLEN(wide.size() * 2);
                } else {
                    std::copy(text->begin(), text->end(), slot);
                    lengths_[c][r] = SQLLEN(text->size());
                }
            }
            // The driver keeps these addresses and reads the values at SQLExecute, so the vectors
            // must not change in between. Each batch is bound afresh because assign may have moved
            // the buffers and the widths may differ. ODBC counts parameters from 1.
            const SQLRETURN rc
                = SQLBindParameter(statement, SQLUSMALLINT(c + 1), SQL_PARAM_INPUT, wideText ? SQL_C_WCHAR : SQL_C_CHAR,
                                   wideText ? SQL_WVARCHAR : SQL_VARCHAR, widths_[c], 0, values_[c].data(),
                                   SQLLEN(widths_[c]), lengths_[c].data());
            if (!SQL_SUCCEEDED(rc))
                return rc;
        }
        // The last batch can be shorter: 4500 rows go as 2000, 2000 and 500. A size left from the
        // batch before would make the driver read past the buffers.
        return SQLSetStmtAttr(statement, SQL_ATTR_PARAMSET_SIZE, SQLPOINTER(rows_), 0);
    }

private:
    std::vector<std::vector<char>> values_;
    std::vector<std::vector<SQLLEN>> lengths_;
    std::vector<std::size_t> widths_;
    // Stored row after row, so column c of row r is at r * columns + c, whereas the bound buffers
    // go column by column.
    std::vector<std::optional<std::string>> texts_;
    std::size_t rows_ = 0;
};

void insertRows(DriverConnection& connection, const TableDefinition& definition, std::size_t count,
                const RowMaker& makeRow, const RowsWritten& progress)
{
    const std::size_t columns = definition.columns.size();
    std::string sql = "INSERT INTO " + definition.table + " " + definition.columnList() + " VALUES (";
    for (std::size_t c = 0; c < columns; ++c)
        sql += c == 0 ? "?" : ", ?";
    sql += ")";
    StatementHandle statement = connection.newStatement();
    SQLHSTMT handle = statement.get();
    std::u16string text = ado::odbc::toUtf16(sql);
    if (!SQL_SUCCEEDED(SQLPrepareW(handle, ado::odbc::wide(text), SQLINTEGER(text.size())))
        || !SQL_SUCCEEDED(SQLSetStmtAttr(handle, SQL_ATTR_PARAM_BIND_TYPE, SQLPOINTER(SQL_PARAM_BIND_BY_COLUMN), 0)))
        connection.fail(SQL_HANDLE_STMT, handle, Request::Change, sql);
    const bool wideText = connection.textEncoding() == ado::odbc::TextEncoding::Utf16;

    RowBatch batch(columns);
    // Kept outside the loops so that its strings' storage can be reused; makeRow must therefore
    // set every column, or the last item's value stays.
    ItemRow row;
    for (std::size_t first = 0; first < count; first += kRowsPerBatch) {
        const std::size_t rows = std::min(kRowsPerBatch, count - first);
        batch.clear(rows);
        for (std::size_t i = first; i < first + rows; ++i) {
            if (progress && i > 0 && i % kRowsPerProgress == 0)
                progress(i);
            makeRow(i, row);
            batch.add(row);
        }
        if (!SQL_SUCCEEDED(batch.bind(handle, wideText)))
            connection.fail(SQL_HANDLE_STMT, handle, Request::Change, sql);
        const SQLRETURN rc = connection.watched(sql, [&] { return SQLExecute(handle); });
        if (!SQL_SUCCEEDED(rc))
            connection.fail(SQL_HANDLE_STMT, handle, Request::Change, sql);
        // SQL_SUCCEEDED also accepts success with a warning, so the check above does not catch a
        // value the server altered; these calls come before the caller commits.
        connection.refuseWarnedChange(rc, handle, sql);
        connection.refuseServerWarnings(sql);
    }
}

} // namespace

std::string writeOdbcItems(const ado::ConnectionString& settings, std::size_t count, const RowMaker& makeRow,
                           const TableOptions& options, Overwrite overwrite, const RowsWritten& progress)
{
    try {
        DriverConnection connection(ado::odbc::driverSettings(settings));
        const std::string database = connection.database();
        const char quote = connection.identifierQuote();
        const TableDefinition definition(options, quote);
        const bool exists = tableExists(connection, definition.table);
        if (exists && overwrite == Overwrite::No)
            throw GenDbError("the table '" + options.tableName + "' already exists in the database '" + database
                             + "'; use --force to replace it");

        // A server that commits each change of a table at once gets the rows in a table of
        // their own, which replaces the old one at the end.
        SQLUSMALLINT capable = SQL_TC_NONE;
        // If the driver gives no answer, `capable` keeps SQL_TC_NONE and the work table is used,
        // the path that does not count on rolling back table changes.
        SQLGetInfoW(connection.handle(), SQL_TXN_CAPABLE, &capable, sizeof capable, nullptr);
        const bool changesTablesInTransactions = capable == SQL_TC_ALL;
        TableOptions workOptions = options;
        if (!changesTablesInTransactions)
            workOptions.tableName = options.tableName + "_itemload_new";
        const TableDefinition work(workOptions, quote);

        connection.setAutocommit(false);
        try {
            if (!changesTablesInTransactions)
                run(connection, "DROP TABLE IF EXISTS " + work.table); // what an interrupted write left
            else if (exists)
                run(connection, "DROP TABLE " + definition.table);
            run(connection, work.createWithoutKey);
            insertRows(connection, work, count, makeRow, progress);
            if (progress)
                progress(count);
            // Added after the rows, so that the index is built once and not extended by each
            // INSERT; a duplicate key therefore shows up here and not while inserting.
            if (!work.addKey.empty())
                run(connection, work.addKey);
            if (!changesTablesInTransactions) {
                connection.commit("COMMIT");
                if (exists)
                    run(connection, "DROP TABLE " + definition.table);
                run(connection, "ALTER TABLE " + work.table + " RENAME TO " + definition.table);
            }
            connection.commit("COMMIT");
        } catch (...) {
            connection.rollbackQuietly();
            if (!changesTablesInTransactions)
                try {
                    run(connection, "DROP TABLE IF EXISTS " + work.table);
                } catch (const ado::EOleException&) {
                    // A table left over is dropped by the next write.
                }
            throw;
        }
        return database;
    } catch (const ado::EOleException& error) {
        throw GenDbError(error.what());
    }
}

} // namespace gendb
