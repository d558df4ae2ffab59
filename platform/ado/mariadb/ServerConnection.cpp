/*
 * Runs statements on one server session through the library's start/cont calls, so that this code
 * does the waiting on the socket. A statement starts with readyForStatement(), then query(); its
 * result is taken row by row with useResult() and fetchRow(), or whole by rows(), and must be read
 * or dropped before the next statement. The waits of a statement go through complete() and
 * awaitSocket(), which share silenced_: a silence becomes a shut-down socket, a failing call and
 * then lost(). Failures that end the session drop the handle, and the next readyForStatement()
 * connects anew.
 */
#include "ServerConnection.h"

#include "ActivityProbe.h"
#include "Cursor.h"

#include "ado/OleException.h"
#include "ado/SocketWait.h"
#include "ado/odbc/ServerDialect.h"

#include <errmsg.h>
#include <mysqld_error.h>

#include <chrono>
#include <cstdlib>
#include <poll.h>
#include <sys/socket.h>

namespace ado::mariadb {
namespace {

// The library sets itself up once, before any thread of the readers makes a connection.
void initializeLibrary()
{
    // A function-local static is initialized by one thread while others wait. A failed start is
    // remembered too, so later calls throw without trying again.
    static const bool initialized = mysql_library_init(0, nullptr, nullptr) == 0;
    if (!initialized)
        throw EOleException(ErrorKind::Unreachable, "The MariaDB client library cannot be used: it did not start.");
}

// Translates the library's wait flags for poll: READ and WRITE together become POLLIN | POLLOUT. A
// MYSQL_WAIT_TIMEOUT flag is dropped, since the callers bring their own time limits.
short pollEvents(int status)
{
    short events = 0;
    if (status & MYSQL_WAIT_READ)
        events |= POLLIN;
    if (status & MYSQL_WAIT_WRITE)
        events |= POLLOUT;
    if (status & MYSQL_WAIT_EXCEPT)
        events |= POLLPRI;
    return events;
}

// The way back from poll's events to the library's flags. For example, POLLHUP alone while the
// library asked for READ gives READ, so that its next read meets the error.
int waitStatus(short ready, int asked)
{
    int status = 0;
    if (ready & POLLIN)
        status |= MYSQL_WAIT_READ;
    if (ready & POLLOUT)
        status |= MYSQL_WAIT_WRITE;
    if (ready & POLLPRI)
        status |= MYSQL_WAIT_EXCEPT;
    // A broken socket fails whatever the library waits for, at once.
    if (ready & (POLLERR | POLLHUP | POLLNVAL))
        status |= asked & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE);
    return status;
}

// Serves the error messages only; the connection itself is made with userOrNull().
std::string userOf(const ConnectParameters& parameters)
{
    if (!parameters.user().empty())
        return parameters.user();
    const char* login = std::getenv("USER");
    return login ? login : "";
}

} // namespace

// `database_` is taken from the member, not from the argument, which has been moved from by then;
// this relies on `parameters_` being declared first.
ServerConnection::ServerConnection(ConnectParameters parameters, OnSilence onSilence)
    : parameters_(std::move(parameters)), onSilence_(onSilence), database_(parameters_.database())
{
    connect();
}

// Also used to reconnect, so it drops the old handle and any unread result first. It either leaves
// a session that is set up or throws with the handle closed.
void ServerConnection::connect()
{
    initializeLibrary();
    close();
    connection_.reset(mysql_init(nullptr));
    if (!connection_)
        throw EOleException(ErrorKind::Resources, "Out of memory while connecting to the database server.");
    MYSQL* mysql = connection_.get();
    parameters_.applyTo(mysql);
    // Must be set before the connect call, as the start/cont functions need a handle in
    // non-blocking mode.
    mysql_options(mysql, MYSQL_OPT_NONBLOCK, nullptr);

    // Changes count the rows they match, as the other providers count them.
    const unsigned long flags = CLIENT_FOUND_ROWS;
    MYSQL* connected = nullptr;
    // One deadline covers the whole handshake: each wait gets only the time that is left, however
    // many round trips there are.
    const auto deadline = std::chrono::steady_clock::now() + parameters_.timeouts().connect;
    bool timedOut = false;
    // In plain only while the call that takes it runs.
    const std::optional<PlainText> password = parameters_.password();
    int status = mysql_real_connect_start(&connected, mysql, parameters_.host(), parameters_.userOrNull(),
                                          password ? password->c_str() : nullptr, parameters_.schemaOrNull(),
                                          parameters_.port(), parameters_.socket(), flags);
    while (status != 0) {
        // Rounded up, so that a remaining 0.4 ms waits 1 ms instead of becoming 0 and counting as
        // timed out early.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        short ready = 0;
        if (!timedOut
            && (left.count() <= 0 || (ready = waitForSocket(mysql_get_socket(mysql), pollEvents(status), left)) == 0)) {
            // Shut down, every read and write of the call fails at once and it returns.
            timedOut = true;
            ::shutdown(mysql_get_socket(mysql), SHUT_RDWR);
        }
        // After the timeout the library is told that all it asked for is ready, so it goes on to
        // the shut-down socket without another wait. The call has to be carried to its end before
        // the handle can be closed.
        status = mysql_real_connect_cont(&connected, mysql, timedOut ? status : waitStatus(ready, status));
    }
    if (!connected)
        failToConnect(timedOut);
    // Every new connection gets another number, and the activity probe asks about this one.
    sessionId_ = mysql_thread_id(mysql);
    try {
        for (const std::string& sql : odbc::ServerDialect("MariaDB").sessionSetup())
            run(sql, Request::Connect);
    } catch (...) {
        close();
        throw;
    }
}

// Number, state and message belong to the handle, so they are copied before close() frees it. A
// timeout gets its own message, because the library's error would only tell of the shutdown made
// here.
void ServerConnection::failToConnect(bool timedOut)
{
    const std::string named = "The database '" + database_ + "'";
    const unsigned int number = mysql_errno(connection_.get());
    const std::string state = mysql_sqlstate(connection_.get());
    const std::string message = mysql_error(connection_.get());
    close();
    if (timedOut)
        throw EOleException(ErrorKind::Unreachable, named + " cannot be reached: no server answers at that address.");
    throw EOleException(
        parameters_.hidden().hide(errorMessage(Request::Connect, {number, state, message}, database_, userOf(parameters_))),
        {}, {int(number), state});
}

// A poll of zero milliseconds, so it never waits. Hang-ups and errors arrive in `revents` without
// being asked for. The handle must not be null.
bool ServerConnection::closedByServer() const
{
    // An idle connection gets nothing to read unless the server ended it.
    pollfd socket{mysql_get_socket(connection_.get()), POLLIN | POLLRDHUP, 0};
    return socket.fd < 0 || (::poll(&socket, 1, 0) > 0 && socket.revents != 0);
}

// Streamed rows have to be read before closedByServer() looks at the socket: it takes anything
// readable as the server's goodbye, and connect() would then throw away the rest of the result.
void ServerConnection::readyForStatement()
{
    if (streaming_)
        streaming_->readAhead();
    if (!connection_ || closedByServer())
        connect();
}

// Returns the flags to resume the library's call with. Once silenced, it no longer waits, and the
// call runs into the shut-down socket until it returns an error.
int ServerConnection::awaitSocket(int status)
{
    MYSQL* mysql = connection_.get();
    const int socket = mysql_get_socket(mysql);
    if (silenced_)
        return status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE);
    short ready = 0;
    // A server at work on a statement sends nothing until it has a row or is done, however long that takes.
    bool ended = false;
    ActivityProbe probe(parameters_, sessionId_);
    while ((ready = waitForSocket(socket, pollEvents(status), parameters_.timeouts().network)) == 0) {
        // With GiveUp nobody is asked, or a silent probe would start a probe of its own.
        const StatementActivity activity
            = onSilence_ == OnSilence::GiveUp ? StatementActivity::Unknown : probe.statementActivity();
        if (endsConnection(activity, ended)) {
            // Shut down, the call fails at once and returns; then the connection goes.
            silenced_ = true;
            ::shutdown(socket, SHUT_RDWR);
            return status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE);
        }
        // Holds the last answer only, so an Ended counts in the next round just when it came
        // directly before it.
        ended = activity == StatementActivity::Ended;
    }
    return waitStatus(ready, status);
}

MYSQL* ServerConnection::live(const std::string& sql) const
{
    // A statement after the connection was lost (and swallowed by a caller that fell back) reports it.
    if (!connection_)
        throw EOleException(ErrorKind::ConnectionLost, lostConnectionMessage(database_), sql);
    return connection_.get();
}

// Two outcomes are kept apart: the status says whether the call must wait, `failed` whether the
// finished call went wrong. A silence throws from complete() before `failed` is looked at.
void ServerConnection::query(const std::string& sql, Request request)
{
    MYSQL* mysql = live(sql);
    int failed = 0;
    complete(
        sql, [&] { return mysql_real_query_start(&failed, mysql, sql.data(), sql.size()); },
        [&](int ready) { return mysql_real_query_cont(&failed, mysql, ready); });
    if (failed)
        fail(request, sql);
}

// Reads no rows yet, so it needs no wait. A null result counts as a failure, so call it only after
// a query that returned columns.
MYSQL_RES* ServerConnection::useResult(const std::string& sql)
{
    streamed_.reset(mysql_use_result(connection_.get()));
    if (!streamed_)
        fail(Request::Query, sql);
    return streamed_.get();
}

// The library returns null both after the last row and on an error; only the error number tells
// them apart. A row stays valid until the next fetch.
MYSQL_ROW ServerConnection::fetchRow(const std::string& sql)
{
    MYSQL_RES* result = streamed_.get();
    MYSQL_ROW row = nullptr;
    complete(
        sql, [&] { return mysql_fetch_row_start(&row, result); },
        [&](int ready) { return mysql_fetch_row_cont(&row, result, ready); });
    if (!row && mysql_errno(connection_.get()) != 0)
        fail(Request::Query, sql);
    return row;
}

TextRows ServerConnection::rows(const std::string& sql, Request request)
{
    query(sql, request);
    TextRows rows;
    MYSQL* mysql = connection_.get();
    if (mysql_field_count(mysql) > 0) {
        // The whole result is in memory from here on, so the plain mysql_fetch_row below cannot
        // block on the socket.
        const ResultHandle result = storeResult(sql, request);
        const unsigned int columns = mysql_num_fields(result.get());
        while (MYSQL_ROW row = mysql_fetch_row(result.get())) {
            // Lengths are needed because a value may contain zero bytes. Cells start as nullopt,
            // and null ones are left so.
            const unsigned long* lengths = mysql_fetch_lengths(result.get());
            auto& values = rows.emplace_back(columns);
            for (unsigned int i = 0; i < columns; ++i)
                if (row[i])
                    values[i].emplace(row[i], lengths[i]);
        }
    }
    discardResults(sql);
    return rows;
}

void ServerConnection::run(const std::string& sql, Request request)
{
    rows(sql, request);
}

// Gives an empty handle when the statement has no result set; null together with an error number
// throws.
ResultHandle ServerConnection::storeResult(const std::string& sql, Request request)
{
    MYSQL* mysql = connection_.get();
    MYSQL_RES* stored = nullptr;
    complete(
        sql, [&] { return mysql_store_result_start(&stored, mysql); },
        [&](int ready) { return mysql_store_result_cont(&stored, mysql, ready); });
    if (!stored && mysql_errno(mysql) != 0)
        fail(request, sql);
    return ResultHandle(stored);
}

void ServerConnection::discardResults(const std::string& sql)
{
    // A statement's rows when it was run as a change, and the results a procedure's call ends in.
    MYSQL* mysql = connection_.get();
    if (mysql_field_count(mysql) > 0)
        storeResult(sql, Request::Change);
    // The server accepts no new statement while results are pending. Each step makes the next
    // result current, so its field count is looked at anew; a positive `next` is an error, -1
    // means there was none left.
    while (mysql_more_results(mysql)) {
        int next = 0;
        complete(
            sql, [&] { return mysql_next_result_start(&next, mysql); },
            [&](int ready) { return mysql_next_result_cont(&next, mysql, ready); });
        if (next > 0)
            fail(Request::Change, sql);
        if (mysql_field_count(mysql) > 0)
            storeResult(sql, Request::Change);
    }
}

// Only prepares the statement. The table is named if all columns come from it: two columns of `t`
// give `t`, while one of `t` and one of `u` give empty names. This speaks of the columns alone, so
// a join may still name a table.
ServerConnection::Described ServerConnection::describe(const std::string& sql)
{
    struct StatementCloser {
        void operator()(MYSQL_STMT* statement) const { mysql_stmt_close(statement); }
    };
    const std::unique_ptr<MYSQL_STMT, StatementCloser> statement(mysql_stmt_init(live(sql)));
    if (!statement)
        throw EOleException(ErrorKind::Resources, "Out of memory while preparing the statement.", sql);
    int failed = 0;
    complete(
        sql, [&] { return mysql_stmt_prepare_start(&failed, statement.get(), sql.data(), sql.size()); },
        [&](int ready) { return mysql_stmt_prepare_cont(&failed, statement.get(), ready); });
    if (failed) {
        // Prepare errors are kept on the statement handle, not on the connection, so fail() is not
        // used here.
        const unsigned int number = mysql_stmt_errno(statement.get());
        // Statements the server cannot prepare are described by running them.
        if (number == ER_UNSUPPORTED_PS)
            return {~0u, {}, {}, {}};
        const std::string state = mysql_stmt_sqlstate(statement.get());
        Failure failure = parameters_.hidden().hide(
            errorMessage(Request::Query, {number, state, mysql_stmt_error(statement.get())}, database_,
                         userOf(parameters_)));
        if (endsConnection(number))
            abandon();
        throw EOleException(std::move(failure), sql, {int(number), state});
    }
    Described described;
    described.columns = mysql_stmt_field_count(statement.get());
    const ResultHandle metadata(mysql_stmt_result_metadata(statement.get()));
    if (!metadata)
        return described;
    described.result = describeColumns(metadata.get());
    const MYSQL_FIELD* fields = mysql_fetch_fields(metadata.get());
    for (unsigned int i = 0; i < described.columns; ++i) {
        const MYSQL_FIELD& field = fields[i];
        const std::string_view schema(field.db, field.db_length);
        const std::string_view table(field.org_table, field.org_table_length);
        // A computed column has no table of its own.
        if (table.empty() || field.org_name_length == 0
            || (i > 0 && (schema != described.schema || table != described.table))) {
            described.schema.clear();
            described.table.clear();
            return described;
        }
        described.schema = schema;
        described.table = table;
    }
    return described;
}

std::string ServerConnection::quoted(std::string_view text) const
{
    // Escaping may double each character and adds a terminating zero, after the opening quote at
    // index 0. For `it's` the buffer has 11 characters, the escaped text 5; cutting to 6 drops the
    // terminator, and the closing quote makes 7.
    std::string literal(text.size() * 2 + 3, '\0');
    literal[0] = '\'';
    const unsigned long length
        = mysql_real_escape_string(live({}), literal.data() + 1, text.data(), (unsigned long)text.size());
    literal.resize(length + 1);
    literal += '\'';
    return literal;
}

void ServerConnection::endResultWithoutWaiting() noexcept
{
    MYSQL_RES* result = streamed_.get();
    if (!result)
        return;
    // A small result's end usually comes with its last rows, in the library's buffer already.
    MYSQL_ROW row = nullptr;
    int status = 0;
    // A nonzero status means that the next row would need the socket, which is where the reading
    // stops.
    while ((status = mysql_fetch_row_start(&row, result)) == 0 && row) {
    }
    if (status == 0 && mysql_errno(connection_.get()) == 0) {
        streamed_.reset();
        return;
    }
    if (status != 0) {
        // Shut down, the fetch under way fails at once.
        ::shutdown(mysql_get_socket(connection_.get()), SHUT_RDWR);
        // A started fetch has to be finished before its result and connection are freed.
        while (status != 0)
            status = mysql_fetch_row_cont(&row, result, status & (MYSQL_WAIT_READ | MYSQL_WAIT_WRITE));
    }
    abandon();
}

// Shutting the socket down first keeps close() from waiting for the server. Does no harm when
// there is no connection.
void ServerConnection::abandon() noexcept
{
    if (connection_) {
        const int socket = mysql_get_socket(connection_.get());
        if (socket >= 0)
            ::shutdown(socket, SHUT_RDWR);
    }
    close();
}

void ServerConnection::close() noexcept
{
    // Freeing a result reads what is left of its rows, which a shut-down socket ends at once.
    if (streamed_ && connection_ && mysql_get_socket(connection_.get()) >= 0)
        ::shutdown(mysql_get_socket(connection_.get()), SHUT_RDWR);
    // The result goes before the connection it reads from.
    streamed_.reset();
    connection_.reset();
}

// Destroying the members alone would free an unread result without the shutdown, and so read its
// remaining rows.
ServerConnection::~ServerConnection()
{
    close();
}

// Called by complete() after the library's call has returned, so no call is under way when the
// handle is freed.
void ServerConnection::lost(const std::string& sql)
{
    abandon();
    throw EOleException(ErrorKind::ConnectionLost, lostConnectionMessage(database_), sql);
}

void ServerConnection::fail(Request request, const std::string& sql)
{
    MYSQL* mysql = connection_.get();
    // Without a handle the failure counts as a lost server. All three values are copied before
    // abandon() frees their source.
    const unsigned int number = mysql ? mysql_errno(mysql) : CR_SERVER_LOST;
    const std::string state = mysql ? mysql_sqlstate(mysql) : "";
    const std::string message = mysql ? mysql_error(mysql) : "";
    if (endsConnection(number))
        abandon();
    throw EOleException(
        parameters_.hidden().hide(errorMessage(request, {number, state, message}, database_, userOf(parameters_))), sql,
        {int(number), state});
}

} // namespace ado::mariadb
