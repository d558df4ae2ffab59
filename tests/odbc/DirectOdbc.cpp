/*
 * Talks to a database through the plain ODBC C calls and turns their failures into exceptions. The
 * constructor builds an environment and a connection handle that live as long as the object, while
 * statement handles are made per call and freed on leaving it. exec() and rows() send their text
 * through execDirect(), which picks the encoding from statements_; insertItems() prepares its own
 * statement and puts the shared connection into manual commit for its rows. Error text is read
 * from the handle that failed, so that handle must still be alive when failed() is called.
 */
#include "DirectOdbc.h"

#include <sqlext.h>
#include <sqlucode.h>

#include <iconv.h>
#include <stdexcept>

namespace odbctest {
namespace {

// The statement as UTF-16, which the driver manager hands on unchanged: its own
// conversion of 8-bit text depends on the locale.
std::u16string wideText(std::string_view text)
{
    // UTF-16 never needs more units than UTF-8 has bytes (four bytes make two units), so this is
    // room enough.
    std::u16string wide(text.size() + 1, u'\0');
    iconv_t convert = iconv_open("UTF-16LE", "UTF-8");
    char* in = const_cast<char*>(text.data());
    std::size_t inLeft = text.size();
    char* out = reinterpret_cast<char*>(wide.data());
    std::size_t outLeft = wide.size() * sizeof(char16_t);
    const std::size_t converted = iconv(convert, &in, &inLeft, &out, &outLeft);
    iconv_close(convert);
    if (converted == std::size_t(-1))
        throw std::runtime_error("a test statement is not UTF-8");
    // outLeft is the unused room in bytes. A two-byte character starts with 3 units, leaves 4
    // bytes unused and ends as 3 - 2 = 1 unit.
    wide.resize(wide.size() - outLeft / sizeof(char16_t));
    return wide;
}

// A statement handle freed on every way out.
struct Statement {
    explicit Statement(SQLHDBC connection) { SQLAllocHandle(SQL_HANDLE_STMT, connection, &handle); }
    ~Statement() { SQLFreeHandle(SQL_HANDLE_STMT, handle); }
    SQLHSTMT handle = SQL_NULL_HANDLE;
};

} // namespace

DirectOdbc::DirectOdbc(const std::string& driverText, Statements statements) : statements_(statements)
{
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &environment_);
    // The version has to be set before a connection handle can be allocated from the environment.
    SQLSetEnvAttr(environment_, SQL_ATTR_ODBC_VERSION, SQLPOINTER(SQL_OV_ODBC3), 0);
    SQLAllocHandle(SQL_HANDLE_DBC, environment_, &connection_);
    SQLSetConnectAttr(connection_, SQL_ATTR_LOGIN_TIMEOUT, SQLPOINTER(10), 0);
    const SQLRETURN rc = SQLDriverConnect(connection_, nullptr, (SQLCHAR*)driverText.c_str(), SQL_NTS, nullptr, 0,
                                          nullptr, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        // failed() always throws, and a constructor that throws gets no destructor call, so the
        // handles are freed here, after the message has been read from the connection.
        try {
            failed(SQL_HANDLE_DBC, connection_, "test connection");
        } catch (...) {
            SQLFreeHandle(SQL_HANDLE_DBC, connection_);
            SQLFreeHandle(SQL_HANDLE_ENV, environment_);
            throw;
        }
    }
}

DirectOdbc::~DirectOdbc()
{
    // ODBC wants this order: a connection is closed before its handle is freed, and the
    // environment goes last.
    SQLDisconnect(connection_);
    SQLFreeHandle(SQL_HANDLE_DBC, connection_);
    SQLFreeHandle(SQL_HANDLE_ENV, environment_);
}

void DirectOdbc::failed(SQLSMALLINT type, SQLHANDLE handle, std::string_view what) const
{
    SQLCHAR state[6] = {};
    SQLCHAR message[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    // Only the first record is read. The buffers start zeroed, so with no record the message has
    // empty parts.
    SQLGetDiagRec(type, handle, 1, state, &native, message, sizeof message, &length);
    throw std::runtime_error("test statement failed: [" + std::string((char*)state) + "] " + (char*)message
                             + " in: " + std::string(what.substr(0, 200)));
}

SQLRETURN DirectOdbc::execDirect(SQLHSTMT statement, std::string_view sql) const
{
    if (statements_ == Statements::Utf8) {
        std::string text(sql);
        return SQLExecDirect(statement, reinterpret_cast<SQLCHAR*>(text.data()), SQLINTEGER(text.size()));
    }
    std::u16string wide = wideText(sql);
    // The length counts UTF-16 units, not bytes.
    return SQLExecDirectW(statement, reinterpret_cast<SQLWCHAR*>(wide.data()), SQLINTEGER(wide.size()));
}

void DirectOdbc::exec(std::string_view sql)
{
    Statement statement(connection_);
    const SQLRETURN rc = execDirect(statement.handle, sql);
    // An update or delete that matches no row may return SQL_NO_DATA, which is no failure here.
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        failed(SQL_HANDLE_STMT, statement.handle, sql);
}

Rows DirectOdbc::rows(std::string_view sql)
{
    Statement statement(connection_);
    if (!SQL_SUCCEEDED(execDirect(statement.handle, sql)))
        failed(SQL_HANDLE_STMT, statement.handle, sql);
    SQLSMALLINT columns = 0;
    SQLNumResultCols(statement.handle, &columns);
    Rows rows;
    SQLRETURN rc;
    while ((rc = SQLFetch(statement.handle)) != SQL_NO_DATA) {
        if (!SQL_SUCCEEDED(rc))
            failed(SQL_HANDLE_STMT, statement.handle, sql);
        std::vector<std::string> row;
        for (SQLSMALLINT c = 1; c <= columns; ++c) {
            std::string value;
            char part[4096];
            SQLLEN length = 0;
            bool isNull = false;
            // Long values arrive in parts, each call going on where the last one ended. With 5000
            // bytes, the first call reports length 5000 and fills 4095 bytes plus the terminator;
            // the second reports the remaining 905 and ends the loop.
            for (;;) {
                rc = SQLGetData(statement.handle, SQLUSMALLINT(c), SQL_C_CHAR, part, sizeof part, &length);
                if (rc == SQL_NO_DATA)
                    break;
                if (!SQL_SUCCEEDED(rc))
                    failed(SQL_HANDLE_STMT, statement.handle, sql);
                // Tested before length is used as a size, since the null marker is negative.
                if (length == SQL_NULL_DATA) {
                    isNull = true;
                    break;
                }
                // SQL_SUCCESS_WITH_INFO can also carry an unrelated warning, so the length decides
                // whether the value was cut: 4095 bytes just fit, 4096 do not.
                const bool more
                    = rc == SQL_SUCCESS_WITH_INFO && (length == SQL_NO_TOTAL || length >= SQLLEN(sizeof part));
                value.append(part, more ? sizeof part - 1 : std::size_t(length));
                if (!more)
                    break;
            }
            row.push_back(isNull ? "<null>" : value);
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

std::string DirectOdbc::scalar(std::string_view sql)
{
    // Reads the whole result and keeps the first column of its first row. An empty result gives a
    // text to compare, not an exception.
    const Rows all = rows(sql);
    return all.empty() || all.front().empty() ? "<no row>" : all.front().front();
}

void DirectOdbc::insertItems(const std::string& table, const std::vector<gendb::ItemRow>& rows)
{
    if (rows.empty())
        return;
    const std::size_t columns = gendb::kItemColumns.size();
    std::string sql = "insert into " + table + " values (";
    for (std::size_t c = 0; c < columns; ++c)
        sql += c ? ",?" : "?";
    sql += ")";
    // Without autocommit the rows stay pending until the SQLEndTran below.
    SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT, SQLPOINTER(SQL_AUTOCOMMIT_OFF), 0);
    Statement statement(connection_);
    if (!SQL_SUCCEEDED(SQLPrepare(statement.handle, (SQLCHAR*)sql.c_str(), SQL_NTS)))
        failed(SQL_HANDLE_STMT, statement.handle, sql);
    // The driver keeps pointers into these two vectors and reads them at SQLExecute, so they must
    // outlive the binding and keep their size.
    std::vector<std::string> values(columns);
    std::vector<SQLLEN> lengths(columns);
    for (const gendb::ItemRow& row : rows) {
        for (std::size_t c = 0; c < columns; ++c) {
            values[c] = row.values[c].value_or("");
            lengths[c] = row.values[c] ? SQLLEN(values[c].size()) : SQL_NULL_DATA;
            // Bound again for each row, because assigning a string can move its buffer and change
            // its size. The column size is at least 1, as drivers may refuse 0 for an empty or
            // null value.
            SQLBindParameter(statement.handle, SQLUSMALLINT(c + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                             std::max<SQLULEN>(values[c].size(), 1), 0, values[c].data(), SQLLEN(values[c].size()),
                             &lengths[c]);
        }
        const SQLRETURN rc = SQLExecute(statement.handle);
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA) {
            // Rolled back first, since switching autocommit on would commit the rows inserted so
            // far.
            SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_ROLLBACK);
            SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT, SQLPOINTER(SQL_AUTOCOMMIT_ON), 0);
            failed(SQL_HANDLE_STMT, statement.handle, sql);
        }
    }
    SQLEndTran(SQL_HANDLE_DBC, connection_, SQL_COMMIT);
    SQLSetConnectAttr(connection_, SQL_ATTR_AUTOCOMMIT, SQLPOINTER(SQL_AUTOCOMMIT_ON), 0);
}

} // namespace odbctest
