/*
 * Keeps one ODBC connection usable: it connects, learns what the server and driver can do, runs
 * statements under time bounds and turns their diagnostics into EOleException. connect builds
 * everything in order, from the environment to the session setup and the activity query, and
 * disconnect undoes the connection. Errors that end the connection set lost_; readyForStatement
 * then reconnects before the next statement. Each successful connect raises generation_, by which
 * cursors notice that their statement belongs to an earlier connection. The sockets opened while
 * connecting are kept so that a watch can shut them down and end a blocked driver call.
 */
#include "DriverConnection.h"

#include "ActivityProbe.h"
#include "WideText.h"

#include "ado/OleException.h"

#include <sqlucode.h>

#include <algorithm>
#include <memory>

namespace ado::odbc {
namespace {

using std::chrono::milliseconds;

// A driver that keeps the login timeout itself reports its own failure first.
constexpr milliseconds kConnectGrace{1000};
// Saying goodbye to a server that is gone must not take long either.
constexpr milliseconds kDisconnectBound{2000};

// A text the driver converts back: é and 螺 as UTF-8, if that is what SQL_C_CHAR gives.
constexpr std::string_view kProbeText = "\xC3\xA9\xE8\x9E\xBA";

// Gives an empty string when the driver does not know the item. SQLGetInfoW reports the length in
// bytes, hence the division, and reports the full length even for a cut text, hence the limit of
// 255 units.
std::string infoText(SQLHDBC connection, SQLUSMALLINT item)
{
    SQLWCHAR text[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfoW(connection, item, text, sizeof text, &length)))
        return {};
    const std::size_t units
        = std::min<std::size_t>(std::size_t(std::max<SQLSMALLINT>(length, 0)) / sizeof(SQLWCHAR), std::size(text) - 1);
    return toUtf8(text, units);
}

} // namespace

DriverConnection::DriverConnection(DriverSettings settings, OnSilence onSilence)
    : settings_(std::move(settings)), onSilence_(onSilence)
{
    connect();
}

DriverConnection::~DriverConnection()
{
    disconnect();
}

// Used for the first connection and for each reconnect; the environment is allocated once and
// kept. It either leaves a connection that is fully set up or throws with none.
void DriverConnection::connect()
{
    if (!environment_) {
        environment_ = EnvironmentHandle::allocate(SQL_NULL_HANDLE);
        if (!environment_
            || !SQL_SUCCEEDED(SQLSetEnvAttr(environment_.get(), SQL_ATTR_ODBC_VERSION, SQLPOINTER(SQL_OV_ODBC3), 0))) {
            // Dropped so that the next attempt starts with a new environment.
            environment_.reset();
            throw EOleException(ErrorKind::Unreachable,
                                "The ODBC driver manager cannot be used: it gave no environment.");
        }
    }
    connection_ = ConnectionHandle::allocate(environment_.get());
    if (!connection_)
        fail(SQL_HANDLE_ENV, environment_.get(), Request::Connect, {});
    const SQLULEN loginSeconds = SQLULEN(settings_.timeouts.connect.count());
    SQLSetConnectAttrW(connection_.get(), SQL_ATTR_LOGIN_TIMEOUT, SQLPOINTER(loginSeconds), 0);

    // The driver's sockets are the ones that appear while it connects.
    const std::set<ino_t> before = DriverSockets::openNow();
    std::u16string text = toUtf16(settings_.driverText.open().text());
    SQLRETURN rc = SQL_ERROR;
    bool timedOut = false;
    {
        // With a connect timeout of 15 seconds the driver is told 15 and this deadline falls at
        // 16. Shutting down the new sockets makes a driver that is still waiting return.
        SilenceWatch deadline(SilenceWatch::Kind::Deadline, settings_.timeouts.connect + kConnectGrace,
                              [&before] { DriverSockets::openedSince(before).shutDown(); });
        rc = SQLDriverConnectW(connection_.get(), nullptr, wide(text), SQLSMALLINT(text.size()), nullptr, 0, nullptr,
                               SQL_DRIVER_NOPROMPT);
        timedOut = deadline.fired();
    }
    wipe(text);
    if (timedOut || !SQL_SUCCEEDED(rc)) {
        // The records belong to the handle, so they are read before it is freed. The driver may
        // also have succeeded just as the deadline fired; that connection has lost its sockets and
        // is closed again.
        const std::vector<Diagnostic> records = diagnosticsOf(SQL_HANDLE_DBC, connection_.get());
        if (SQL_SUCCEEDED(rc))
            SQLDisconnect(connection_.get());
        connection_.reset();
        if (timedOut)
            throw EOleException(ErrorKind::Unreachable,
                                "The database '" + database()
                                    + "' cannot be reached: no server answers at that address.");
        throw failure(Request::Connect, records, {});
    }
    connected_ = true;
    lost_ = false;
    // Marks statements of earlier connections as stale, for cursors that compare it with their own
    // number.
    ++generation_;
    sockets_ = DriverSockets::openedSince(before);
    // The old query was built for the previous session. While it is empty, the setup below is
    // watched without asking the server.
    activityQuery_.clear();
    try {
        describe();
        if (onSilence_ == OnSilence::AskTheServer) {
            setUpSession();
            textEncoding_ = probeTextEncoding();
            activityQuery_ = activityQuery();
        }
    } catch (...) {
        // A connection whose setup failed halfway must not be taken for a usable one by
        // readyForStatement.
        disconnect();
        throw;
    }
}

// May be called again after the connection is gone. The handle is freed after SQLDisconnect, since
// ODBC does not free one that is still connected.
void DriverConnection::disconnect() noexcept
{
    if (!connection_)
        return;
    if (connected_) {
        SilenceWatch deadline(SilenceWatch::Kind::Deadline, kDisconnectBound, [this] { sockets_.shutDown(); });
        SQLDisconnect(connection_.get());
    }
    connection_.reset();
    connected_ = false;
}

void DriverConnection::describe()
{
    SQLHDBC connection = connection_.get();
    serverName_ = infoText(connection, SQL_DBMS_NAME);
    serverVersion_ = infoText(connection, SQL_DBMS_VER);
    driverName_ = infoText(connection, SQL_DRIVER_NAME);
    driverVersion_ = infoText(connection, SQL_DRIVER_VER);
    const std::string quote = infoText(connection, SQL_IDENTIFIER_QUOTE_CHAR);
    // ODBC reports a single space where quoting is not supported; that, an empty answer or a
    // longer one falls back to the double quote.
    identifierQuote_ = quote.size() == 1 && quote != " " ? quote.front() : '"';
    SQLUINTEGER getData = 0;
    readsWithinBlock_
        = SQL_SUCCEEDED(SQLGetInfoW(connection, SQL_GETDATA_EXTENSIONS, &getData, sizeof getData, nullptr))
        && (getData & SQL_GD_BLOCK) != 0;
    dialect_.emplace(serverName_);
    settings_.context.family = dialect_->family();
}

void DriverConnection::setUpSession()
{
    for (const std::string& sql : dialect_->sessionSetup()) {
        StatementHandle statement = newStatement();
        std::u16string text = toUtf16(sql);
        const SQLRETURN rc
            = watched(sql, [&] { return SQLExecDirectW(statement.get(), wide(text), SQLINTEGER(text.size())); });
        // SQL_NO_DATA is how ODBC 3 reports an update or delete that touched no row, so it is no
        // failure.
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
            fail(SQL_HANDLE_STMT, statement.get(), Request::Query, sql);
    }
}

// Reads the first column of the first row as text. A query the server refuses gives an empty
// result instead of an exception, so callers can try things out; one without rows counts as run
// but has no value.
DriverConnection::FirstText DriverConnection::firstText(const std::string& sql)
{
    StatementHandle statement = newStatement();
    std::u16string text = toUtf16(sql);
    char value[64] = {};
    SQLLEN length = 0;
    SQLRETURN fetched = SQL_ERROR;
    const bool ran = watched(sql, [&] {
        if (!SQL_SUCCEEDED(SQLExecDirectW(statement.get(), wide(text), SQLINTEGER(text.size()))))
            return false;
        fetched = SQLFetch(statement.get());
        return fetched == SQL_NO_DATA
            || (SQL_SUCCEEDED(fetched)
                && SQL_SUCCEEDED(SQLGetData(statement.get(), 1, SQL_C_CHAR, value, sizeof value, &length)));
    });
    if (!ran)
        return {};
    if (fetched == SQL_NO_DATA)
        return {true, std::nullopt};
    // The buffer holds 63 bytes and a terminator, so a reported length of 200 becomes 63. NULL,
    // reported as -1, becomes an empty text.
    return {true, std::string(value, std::size_t(std::clamp<SQLLEN>(length, 0, sizeof value - 1)))};
}

void DriverConnection::run(const std::string& sql, Request request)
{
    StatementHandle statement = newStatement();
    std::u16string text = toUtf16(sql);
    const SQLRETURN rc
        = watched(sql, [&] { return SQLExecDirectW(statement.get(), wide(text), SQLINTEGER(text.size())); });
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        fail(SQL_HANDLE_STMT, statement.get(), request, sql);
}

std::string DriverConnection::activityQuery()
{
    const std::string sql(dialect_->sessionQuery());
    if (sql.empty())
        return {};
    const FirstText session = firstText(sql);
    // The session's number must be all digits before a query is built from it: "42" passes, while
    // an empty answer or "4a" leaves the connection without an activity query.
    if (!session.value || session.value->empty() || session.value->find_first_not_of("0123456789") != std::string::npos)
        return {};
    const std::string_view processes = dialect_->processTableQuery();
    // A refused query has no value and so counts as no.
    const bool readsProcesses = !processes.empty() && firstText(std::string(processes)).value == "yes";
    return dialect_->activityQuery(*session.value, readsProcesses);
}

// Without an activity query the watch has nobody to ask about a silence. The probe is held by a
// shared pointer because a std::function can be copied, and its copies then use one probe. The
// watch must not outlive this object, whose sockets it shuts down.
SilenceWatch DriverConnection::silenceWatch()
{
    std::function<StatementActivity()> ask;
    if (!activityQuery_.empty())
        ask = [probe = std::make_shared<ActivityProbe>(settings_, activityQuery_, dialect_->activityShowsProgress())] {
            return probe->statementActivity();
        };
    return SilenceWatch(
        SilenceWatch::Kind::Silence, settings_.timeouts.network, [this] { sockets_.shutDown(); }, std::move(ask));
}

TextEncoding DriverConnection::probeTextEncoding()
{
    // Sent as UTF-16, which every driver takes; read back as SQL_C_CHAR.
    const FirstText value = firstText("SELECT '" + std::string(kProbeText) + "'");
    // A failed probe has no value and also ends in UTF-16, which does not depend on what
    // SQL_C_CHAR gives.
    return value.value == std::string(kProbeText) ? TextEncoding::Utf8 : TextEncoding::Utf16;
}

// To be called before a new statement. A connection that is closed, lost or hung up by the server
// is replaced, and cursors still open on it then fail at their next fetch because the generation
// has moved on.
void DriverConnection::readyForStatement()
{
    if (connected_ && !lost_ && !sockets_.closedByPeer(openCursors_ == 0))
        return;
    disconnect();
    connect();
}

StatementHandle DriverConnection::newStatement()
{
    StatementHandle statement = StatementHandle::allocate(connection_.get());
    if (!statement)
        fail(SQL_HANDLE_DBC, connection_.get(), Request::Query, {});
    return statement;
}

void DriverConnection::setAutocommit(bool on)
{
    const SQLULEN mode = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    const SQLRETURN rc
        = watched({}, [&] { return SQLSetConnectAttrW(connection_.get(), SQL_ATTR_AUTOCOMMIT, SQLPOINTER(mode), 0); });
    if (!SQL_SUCCEEDED(rc))
        fail(SQL_HANDLE_DBC, connection_.get(), Request::Change, {});
}

void DriverConnection::commit(const std::string& sql)
{
    const SQLRETURN rc = watched(sql, [&] { return SQLEndTran(SQL_HANDLE_DBC, connection_.get(), SQL_COMMIT); });
    if (!SQL_SUCCEEDED(rc))
        fail(SQL_HANDLE_DBC, connection_.get(), Request::Change, sql);
}

// The rollback has to come first: in ODBC, switching autocommit back on commits a transaction that
// is still open. Results are ignored, and a lost connection is not touched.
void DriverConnection::rollbackQuietly() noexcept
{
    if (!connected_ || lost_)
        return;
    watchedQuietly([this] {
        SQLEndTran(SQL_HANDLE_DBC, connection_.get(), SQL_ROLLBACK);
        SQLSetConnectAttrW(connection_.get(), SQL_ATTR_AUTOCOMMIT, SQLPOINTER(SQL_AUTOCOMMIT_ON), 0);
    });
}

// Takes the records before anything else can replace them. A record that ends the connection sets
// lost_, but the handle stays until readyForStatement, as statements may still hang on it.
void DriverConnection::fail(SQLSMALLINT handleType, SQLHANDLE handle, Request request, const std::string& sql)
{
    const std::vector<Diagnostic> records = diagnosticsOf(handleType, handle);
    if (endsConnection(records, settings_.context.family))
        lost_ = true;
    throw failure(request, records, sql);
}

EOleException DriverConnection::failure(Request request, const std::vector<Diagnostic>& records,
                                        const std::string& sql) const
{
    Failure verdict = errorMessage(request, records, settings_.context);
    // The message can carry the driver's own words, so it is filtered before it goes into the
    // exception.
    verdict.message = settings_.hidden.hide(verdict.message);
    const Diagnostic* deciding = decidingRecord(records);
    return EOleException(std::move(verdict), sql,
                         deciding ? EngineCode{deciding->nativeError, deciding->state} : EngineCode{});
}

void DriverConnection::refuseWarnedChange(SQLRETURN rc, SQLHSTMT statement, const std::string& sql)
{
    if (rc != SQL_SUCCESS_WITH_INFO)
        return;
    // 01004 is cut text and class 22 covers data errors such as 22001, so these turn a change that
    // went through with a warning into a refusal. Others, such as 01000, pass.
    for (const Diagnostic& record : diagnosticsOf(SQL_HANDLE_STMT, statement))
        if (record.state == "01004" || record.state.substr(0, 2) == "22")
            refuse(ErrorKind::ChangeRefused, refusedChangeMessage(database(), record.message), sql);
}

// Asks the server itself for warnings, where the dialect has a query for that, and throws at the
// first one read that is not a note.
void DriverConnection::refuseServerWarnings(const std::string& sql)
{
    const std::string_view query = dialect_->warningsQuery();
    if (query.empty())
        return;
    StatementHandle statement = newStatement();
    SQLHSTMT handle = statement.get();
    std::u16string wideQuery = toUtf16(query);
    const SQLRETURN rc
        = watched(sql, [&] { return SQLExecDirectW(handle, wide(wideQuery), SQLINTEGER(wideQuery.size())); });
    if (!SQL_SUCCEEDED(rc))
        fail(SQL_HANDLE_STMT, handle, Request::Change, sql);
    // Each row: Level, Code, Message. A note changes nothing; a warning says a value was cut or changed.
    while (SQL_SUCCEEDED(SQLFetch(handle))) {
        SQLWCHAR level[16] = {};
        SQLWCHAR message[1024] = {};
        SQLLEN levelLength = 0, messageLength = 0;
        if (!SQL_SUCCEEDED(SQLGetData(handle, 1, SQL_C_WCHAR, level, sizeof level, &levelLength))
            || !SQL_SUCCEEDED(SQLGetData(handle, 3, SQL_C_WCHAR, message, sizeof message, &messageLength)))
            continue;
        // Turns bytes into UTF-16 units and leaves out the terminator: "Warning" reports 14 bytes
        // and gives 7, while a message too long for its buffer gives 1023.
        const auto units = [](SQLLEN length, std::size_t room) {
            return std::min(std::size_t(std::max<SQLLEN>(length, 0)) / sizeof(SQLWCHAR), room - 1);
        };
        if (toUtf8(level, units(levelLength, std::size(level))) == "Note")
            continue;
        refuse(ErrorKind::ChangeRefused,
               refusedChangeMessage(database(), toUtf8(message, units(messageLength, std::size(message)))), sql);
    }
}

void DriverConnection::refuse(ErrorKind kind, const std::string& message, const std::string& sql) const
{
    throw EOleException(kind, settings_.hidden.hide(message), sql);
}

// Sets the flag before throwing, so the next readyForStatement connects anew.
void DriverConnection::lose(const std::string& sql)
{
    lost_ = true;
    throw EOleException(ErrorKind::ConnectionLost, lostConnectionMessage(database()), sql);
}

} // namespace ado::odbc
