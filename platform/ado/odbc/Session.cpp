/*
 * Runs one SQL text at a time over the session's driver connection, either as a query whose rows a
 * cursor then fetches or as a change in its own transaction. Both paths ready the connection, take
 * a new statement handle and make their blocking driver calls inside watched(). Failures go to
 * fail() or refuse(), and the code after them relies on neither returning.
 */
#include "Session.h"

#include "Cursor.h"
#include "WideText.h"

#include "ado/OleException.h"
#include "ado/StatementText.h"

namespace ado::odbc {
std::unique_ptr<ProviderCursor> Session::openQuery(std::string_view sql)
{
    const std::string text = nonEmptyStatement(sql);
    connection_.readyForStatement();
    if (const std::string_view refresh = connection_.dialect().schemaRefresh(); !refresh.empty())
        connection_.run(std::string(refresh), Request::Query);
    StatementHandle statement = connection_.newStatement();
    SQLHSTMT handle = statement.get();
    std::u16string wideText = toUtf16(text);
    const auto length = SQLINTEGER(wideText.size());

    SQLSMALLINT columns = 0;
    // One result code covers both calls: a failed prepare skips the column count and is returned
    // itself.
    const SQLRETURN prepared = connection_.watched(text, [&] {
        const SQLRETURN rc = SQLPrepareW(handle, wide(wideText), length);
        return SQL_SUCCEEDED(rc) ? SQLNumResultCols(handle, &columns) : rc;
    });
    if (!SQL_SUCCEEDED(prepared))
        connection_.fail(SQL_HANDLE_STMT, handle, Request::Query, text);
    if (columns == 0)
        connection_.refuse(ErrorKind::StatementWrong,
                           "The statement returns no rows, so it cannot be opened as a query.", text);

    // Run as text rather than as the prepared statement: the drivers read a text's rows faster.
    const SQLRETURN ran = connection_.watched(text, [&] { return SQLExecDirectW(handle, wide(wideText), length); });
    if (!SQL_SUCCEEDED(ran))
        connection_.fail(SQL_HANDLE_STMT, handle, Request::Query, text);
    // The cursor takes over the handle; a failure before this point frees it with the local owner.
    return std::make_unique<Cursor>(connection_, std::move(statement), text);
}

std::int64_t Session::execute(std::string_view sql)
{
    const std::string text = nonEmptyStatement(sql);
    connection_.readyForStatement();
    connection_.setAutocommit(false);
    try {
        StatementHandle statement = connection_.newStatement();
        SQLHSTMT handle = statement.get();
        std::u16string wideText = toUtf16(text);
        const SQLRETURN rc = connection_.watched(
            text, [&] { return SQLExecDirectW(handle, wide(wideText), SQLINTEGER(wideText.size())); });
        // SQL_NO_DATA: a change that found no row to change.
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
            connection_.fail(SQL_HANDLE_STMT, handle, Request::Change, text);
        connection_.refuseWarnedChange(rc, handle, text);

        // A statement that returns rows changed none; whatever it returns is discarded.
        SQLSMALLINT columns = 0;
        SQLLEN changed = 0;
        // For an UPDATE of three rows the column count is 0 and the driver's 3 stands; a SELECT or
        // SQL_NO_DATA gives 0.
        const bool changedRows = rc != SQL_NO_DATA && SQL_SUCCEEDED(SQLNumResultCols(handle, &columns)) && columns == 0;
        if (!changedRows || !SQL_SUCCEEDED(SQLRowCount(handle, &changed)))
            changed = 0;
        // Asked before the commit, so that a second statement in the text rolls back the first one
        // too.
        const SQLRETURN more = connection_.watched(text, [&] { return SQLMoreResults(handle); });
        if (more != SQL_NO_DATA && SQL_SUCCEEDED(more))
            connection_.refuse(ErrorKind::StatementWrong,
                               "The SQL text holds more than one statement; a command runs one at a time.", text);
        statement.reset();

        // Must come before the commit, since a refusal after it could no longer undo the change.
        connection_.refuseServerWarnings(text);
        connection_.commit(text);
        connection_.setAutocommit(true);
        // A driver that cannot tell the row count gives -1, which is reported as 0.
        return std::max<SQLLEN>(changed, 0);
    } catch (...) {
        connection_.rollbackQuietly();
        throw;
    }
}

} // namespace ado::odbc
