#include "ServerConnection.h"

#include "ActivityProbe.h"
#include "Cursor.h"

#include "ado/OleException.h"
#include "ado/SocketWait.h"

#include <chrono>
#include <poll.h>

namespace ado::postgres {
namespace {

// How often the server looks whether the client is still there while a statement runs, so
// that a statement whose connection the provider gave up ends soon, its locks with it.
constexpr int kClientCheckMilliseconds = 1000;
constexpr int kFirstServerWithClientCheck = 140000;

bool isStateCharacter(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
}

// The SQLSTATE and primary message of the last server error in libpq's verbose
// text, "...failed: FATAL:  28P01: password authentication failed ...".
bool serverErrorIn(std::string_view text, std::string_view& state, std::string_view& message)
{
    bool found = false;
    for (std::size_t pos = text.find(":  "); pos != std::string_view::npos; pos = text.find(":  ", pos + 1)) {
        const std::string_view rest = text.substr(pos + 3);
        if (rest.size() < 7 || rest[5] != ':' || rest[6] != ' ')
            continue;
        bool isState = true;
        for (std::size_t i = 0; i < 5; ++i)
            isState = isState && isStateCharacter(rest[i]);
        if (!isState)
            continue;
        state = rest.substr(0, 5);
        const std::size_t lineEnd = rest.find('\n');
        message = rest.substr(7, lineEnd == std::string_view::npos ? lineEnd : lineEnd - 7);
        found = true;
    }
    return found;
}

const char* orEmpty(const char* text)
{
    return text ? text : "";
}

} // namespace

ServerConnection::ServerConnection(ConnectParameters parameters, OnSilence onSilence)
    : parameters_(std::move(parameters)), onSilence_(onSilence)
{
    connect();
}

void ServerConnection::connect()
{
    {
        const auto arrays = parameters_.arrays();
        connection_.reset(PQconnectStartParams(arrays.keywords(), arrays.values(), 0));
    }
    if (!connection_)
        throw EOleException(ErrorKind::Resources, "Out of memory while connecting to the database server.");
    PGconn* connection = connection_.get();
    // Verbose texts carry the server's SQLSTATE, which tells a wrong password from an unknown database.
    PQsetErrorVerbosity(connection, PQERRORS_VERBOSE);
    // The server's notices and farewells are no concern of the user's; libpq would print them.
    PQsetNoticeProcessor(
        connection, [](void*, const char*) {}, nullptr);
    describe();

    const auto deadline = std::chrono::steady_clock::now() + parameters_.timeouts().connect;
    PostgresPollingStatusType status = PGRES_POLLING_WRITING;
    while (PQstatus(connection) != CONNECTION_BAD && status != PGRES_POLLING_OK && status != PGRES_POLLING_FAILED) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0
            || waitForSocket(PQsocket(connection), status == PGRES_POLLING_READING ? POLLIN : POLLOUT, left) == 0)
            break;
        status = PQconnectPoll(connection);
    }
    if (PQstatus(connection) != CONNECTION_OK || status != PGRES_POLLING_OK)
        failToConnect();
    describe();
    backendPid_ = PQbackendPID(connection);

    if (PQserverVersion(connection) >= kFirstServerWithClientCheck) {
        const std::string sql = "SET client_connection_check_interval = " + std::to_string(kClientCheckMilliseconds);
        send(Request::Connect, sql, [&](PGconn* c) { return PQsendQuery(c, sql.c_str()); });
        const ResultHandle result = onlyResult(sql);
        if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
            fail(result.get(), Request::Connect, sql);
    }
}

void ServerConnection::describe()
{
    PGconn* connection = connection_.get();
    database_ = parameters_.hidden().hide(std::string(orEmpty(PQhost(connection))) + ":" + orEmpty(PQport(connection))
                                          + "/" + orEmpty(PQdb(connection)));
}

void ServerConnection::failToConnect() const
{
    PGconn* connection = connection_.get();
    const HiddenTexts& hidden = parameters_.hidden();
    const std::string named = "The database '" + database_ + "'";
    const std::string user = hidden.hide(orEmpty(PQuser(connection)));
    if (PQconnectionNeedsPassword(connection))
        throw EOleException(ErrorKind::LoginRefused, named + " needs a password for user '" + user + "'.");
    std::string_view state;
    std::string_view message;
    if (serverErrorIn(orEmpty(PQerrorMessage(connection)), state, message))
        throw EOleException(hidden.hide(errorMessage(Request::Connect, state, message, database_, user)), {},
                            {0, state});
    throw EOleException(ErrorKind::Unreachable, named + " cannot be reached: no server answers at that address.");
}

bool ServerConnection::lostWhileIdle() const
{
    // An idle connection gets nothing to read unless the server ended it, leaving a farewell
    // and then the end of the stream; reading both makes libpq see the connection closed.
    PGconn* connection = connection_.get();
    for (int reads = 0; reads < 4 && PQstatus(connection) == CONNECTION_OK; ++reads) {
        pollfd socket{PQsocket(connection), POLLIN, 0};
        if (socket.fd < 0 || ::poll(&socket, 1, 0) <= 0 || !PQconsumeInput(connection))
            break;
    }
    return PQstatus(connection) != CONNECTION_OK;
}

void ServerConnection::readyForStatement()
{
    if (streaming_)
        streaming_->readAhead();
    if (!connection_ || lostWhileIdle())
        connect();
}

ResultHandle ServerConnection::nextResult(const std::string& sql)
{
    while (PQisBusy(connection_.get()))
        await(false, sql);
    return ResultHandle(PQgetResult(connection_.get()));
}

ResultHandle ServerConnection::onlyResult(const std::string& sql)
{
    ResultHandle first = nextResult(sql);
    const ExecStatusType status = PQresultStatus(first.get());
    if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT)
        return first;
    while (nextResult(sql)) {
    }
    return first;
}

void ServerConnection::await(bool toSend, const std::string& sql)
{
    PGconn* connection = connection_.get();
    const short events = toSend ? POLLIN | POLLOUT : POLLIN;
    short ready = 0;
    // A server at work on a statement sends nothing until it has a row or is done, however long that takes.
    bool ended = false;
    ActivityProbe probe(parameters_, backendPid_);
    while ((ready = waitForSocket(PQsocket(connection), events, parameters_.timeouts().network)) == 0) {
        const StatementActivity activity
            = onSilence_ == OnSilence::GiveUp ? StatementActivity::Unknown : probe.statementActivity();
        if (endsConnection(activity, ended))
            lost(sql);
        ended = activity == StatementActivity::Ended;
    }
    // Read whenever anything can be read, also while sending: a server that cannot send
    // its answer may stop reading. A broken connection leaves libpq a failed result to give.
    if (ready & ~POLLOUT)
        PQconsumeInput(connection);
}

void ServerConnection::flush(Request request, const std::string& sql)
{
    for (;;) {
        const int left = PQflush(connection_.get());
        if (left == 0)
            return;
        if (left < 0)
            fail(nullptr, request, sql);
        await(true, sql);
    }
}

void ServerConnection::abandon()
{
    connection_.reset();
}

void ServerConnection::lost(const std::string& sql)
{
    connection_.reset();
    throw EOleException(ErrorKind::ConnectionLost, lostConnectionMessage(database_), sql);
}

ServerConnection::NonBlocking::NonBlocking(ServerConnection& owner)
    : owner_(owner), connection_(owner.connection_.get())
{
    PQsetnonblocking(connection_, 1);
}

ServerConnection::NonBlocking::~NonBlocking()
{
    // Callers outside the provider (the tools) use libpq's blocking calls on the same connection.
    if (owner_.connection_.get() == connection_)
        PQsetnonblocking(connection_, 0);
}

void ServerConnection::fail(const PGresult* result, Request request, const std::string& sql) const
{
    PGconn* connection = connection_.get();
    if (PQstatus(connection) == CONNECTION_BAD)
        throw EOleException(ErrorKind::ConnectionLost, lostConnectionMessage(database_), sql);
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const char* message = result ? PQresultErrorField(result, PG_DIAG_MESSAGE_PRIMARY) : nullptr;
    std::string reason;
    if (message) {
        reason = message;
    } else {
        // libpq's own failure: the first line of its text says what went wrong.
        const std::string_view text = orEmpty(PQerrorMessage(connection));
        reason = text.substr(0, text.find('\n'));
    }
    throw EOleException(parameters_.hidden().hide(
                            errorMessage(request, orEmpty(state), reason, database_, orEmpty(PQuser(connection)))),
                        sql, {0, orEmpty(state)});
}

} // namespace ado::postgres
