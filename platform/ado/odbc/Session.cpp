#include "Session.h"

#include "Cursor.h"
#include "WideText.h"

#include "ado/OleException.h"

namespace ado::odbc {
namespace {

// Checked here, since an empty text is a statement some drivers accept without complaint.
std::string nonEmptyStatement(std::string_view sql)
{
    if (sql.find_first_not_of(" \t\r\n") == std::string_view::npos)
        throw EOleException("The SQL statement is empty.", 0, std::string(sql));
    return std::string(sql);
}

bool isCutOrChangedValue(std::string_view state)
{
    return state == "01004" || state.substr(0, 2) == "22";
}

std::string refusedChange(const std::string& database, std::string_view reason)
{
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' '))
        reason.remove_suffix(1);
    return "The database '" + database + "' refused the change: " + std::string(reason) + ".";
}

} // namespace

std::unique_ptr<ProviderCursor> Session::openQuery(std::string_view sql)
{
    const std::string text = nonEmptyStatement(sql);
    connection_.readyForStatement();
    StatementHandle statement = connection_.newStatement();
    SQLHSTMT handle = statement.get();
    std::u16string wideText = toUtf16(text);
    const auto length = SQLINTEGER(wideText.size());

    SQLSMALLINT columns = 0;
    const SQLRETURN prepared = connection_.watched(text, [&] {
        const SQLRETURN rc = SQLPrepareW(handle, wide(wideText), length);
        return SQL_SUCCEEDED(rc) ? SQLNumResultCols(handle, &columns) : rc;
    });
    if (!SQL_SUCCEEDED(prepared))
        connection_.fail(SQL_HANDLE_STMT, handle, Request::Query, text);
    if (columns == 0)
        connection_.refuse("The statement returns no rows, so it cannot be opened as a query.", text);

    // Run as text rather than as the prepared statement: the drivers read a text's rows faster.
    const SQLRETURN ran = connection_.watched(text, [&] { return SQLExecDirectW(handle, wide(wideText), length); });
    if (!SQL_SUCCEEDED(ran))
        connection_.fail(SQL_HANDLE_STMT, handle, Request::Query, text);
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
        refuseWarnedChange(rc, handle, text);

        // A statement that returns rows changed none; whatever it returns is discarded.
        SQLSMALLINT columns = 0;
        SQLLEN changed = 0;
        const bool changedRows = rc != SQL_NO_DATA && SQL_SUCCEEDED(SQLNumResultCols(handle, &columns)) && columns == 0;
        if (!changedRows || !SQL_SUCCEEDED(SQLRowCount(handle, &changed)))
            changed = 0;
        const SQLRETURN more = connection_.watched(text, [&] { return SQLMoreResults(handle); });
        if (more != SQL_NO_DATA && SQL_SUCCEEDED(more))
            connection_.refuse("The SQL text holds more than one statement; a command runs one at a time.", text);
        statement.reset();

        refuseServerWarnings(text);
        connection_.commit(text);
        connection_.setAutocommit(true);
        return std::max<SQLLEN>(changed, 0);
    } catch (...) {
        connection_.rollbackQuietly();
        throw;
    }
}

void Session::refuseWarnedChange(SQLRETURN rc, SQLHSTMT statement, const std::string& sql)
{
    if (rc != SQL_SUCCESS_WITH_INFO)
        return;
    for (const Diagnostic& record : diagnosticsOf(SQL_HANDLE_STMT, statement))
        if (isCutOrChangedValue(record.state))
            connection_.refuse(refusedChange(connection_.database(), record.message), sql);
}

void Session::refuseServerWarnings(const std::string& sql)
{
    const std::string_view query = connection_.dialect().warningsQuery();
    if (query.empty())
        return;
    StatementHandle statement = connection_.newStatement();
    SQLHSTMT handle = statement.get();
    std::u16string wideQuery = toUtf16(query);
    const SQLRETURN rc = connection_.watched(
        sql, [&] { return SQLExecDirectW(handle, wide(wideQuery), SQLINTEGER(wideQuery.size())); });
    if (!SQL_SUCCEEDED(rc))
        connection_.fail(SQL_HANDLE_STMT, handle, Request::Change, sql);
    // Each row: Level, Code, Message. A note changes nothing; a warning says a value was cut or changed.
    while (SQL_SUCCEEDED(SQLFetch(handle))) {
        SQLWCHAR level[16] = {};
        SQLWCHAR message[1024] = {};
        SQLLEN levelLength = 0, messageLength = 0;
        if (!SQL_SUCCEEDED(SQLGetData(handle, 1, SQL_C_WCHAR, level, sizeof level, &levelLength))
            || !SQL_SUCCEEDED(SQLGetData(handle, 3, SQL_C_WCHAR, message, sizeof message, &messageLength)))
            continue;
        const std::string levelText = toUtf8(level, std::size_t(std::max<SQLLEN>(levelLength, 0)) / sizeof(SQLWCHAR));
        if (levelText == "Note")
            continue;
        const std::size_t units
            = std::min(std::size_t(std::max<SQLLEN>(messageLength, 0)) / sizeof(SQLWCHAR), std::size(message) - 1);
        connection_.refuse(refusedChange(connection_.database(), toUtf8(message, units)), sql);
    }
}

} // namespace ado::odbc
