#include "ServerConnection.h"

#include "Cursor.h"

#include "ado/OleException.h"

#include <cerrno>
#include <chrono>
#include <poll.h>

namespace ado::postgres {
namespace {

// How long a server may take to accept a connection before it counts as not answering.
constexpr std::chrono::seconds kConnectTimeout{15};

bool isStateCharacter(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z'); }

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

const char* orEmpty(const char* text) { return text ? text : ""; }

} // namespace

ServerConnection::ServerConnection(ConnectParameters parameters) : parameters_(std::move(parameters))
{
    connect(false);
}

void ServerConnection::connect(bool again)
{
    if (again) {
        if (!PQresetStart(connection_.get()))
            failToConnect();
    } else {
        const auto keywords = parameters_.keywords();
        const auto values = parameters_.values();
        connection_.reset(PQconnectStartParams(keywords.data(), values.data(), 0));
        if (!connection_)
            throw EOleException("Out of memory while connecting to the database server.");
        // Verbose texts carry the server's SQLSTATE, which tells a wrong password from an unknown database.
        PQsetErrorVerbosity(connection_.get(), PQERRORS_VERBOSE);
        // The server's notices and farewells are no concern of the user's; libpq would print them.
        PQsetNoticeProcessor(connection_.get(), [](void*, const char*) {}, nullptr);
    }
    PGconn* connection = connection_.get();
    describe();

    const auto deadline = std::chrono::steady_clock::now() + kConnectTimeout;
    PostgresPollingStatusType status = PGRES_POLLING_WRITING;
    while (PQstatus(connection) != CONNECTION_BAD && status != PGRES_POLLING_OK && status != PGRES_POLLING_FAILED) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline
                                                                                - std::chrono::steady_clock::now());
        pollfd socket{PQsocket(connection), short(status == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
        if (socket.fd < 0 || left.count() <= 0)
            break;
        const int ready = ::poll(&socket, 1, int(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            break;
        status = again ? PQresetPoll(connection) : PQconnectPoll(connection);
    }
    if (PQstatus(connection) != CONNECTION_OK || status != PGRES_POLLING_OK)
        failToConnect();
    describe();
}

void ServerConnection::describe()
{
    PGconn* connection = connection_.get();
    database_ = std::string(orEmpty(PQhost(connection))) + ":" + orEmpty(PQport(connection)) + "/"
                + orEmpty(PQdb(connection));
}

void ServerConnection::failToConnect() const
{
    PGconn* connection = connection_.get();
    const std::string named = "The database '" + database_ + "'";
    const std::string user = orEmpty(PQuser(connection));
    if (PQconnectionNeedsPassword(connection))
        throw EOleException(named + " needs a password for user '" + user + "'.");
    std::string_view state;
    std::string_view message;
    if (serverErrorIn(orEmpty(PQerrorMessage(connection)), state, message))
        throw EOleException(errorMessage(Request::Connect, state, message, database_, user), errorCode(state));
    throw EOleException(named + " cannot be reached: no server answers at that address.");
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
    // Not OK also when an attempt to connect again failed half-way.
    return PQstatus(connection) != CONNECTION_OK;
}

void ServerConnection::readyForStatement()
{
    if (streaming_)
        streaming_->readAhead();
    if (lostWhileIdle())
        connect(true);
}

void ServerConnection::fail(const PGresult* result, Request request, const std::string& sql) const
{
    PGconn* connection = connection_.get();
    if (PQstatus(connection) == CONNECTION_BAD)
        throw EOleException(lostConnectionMessage(database_), 0, sql);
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
    throw EOleException(errorMessage(request, orEmpty(state), reason, database_, orEmpty(PQuser(connection))),
                        errorCode(orEmpty(state)), sql);
}

} // namespace ado::postgres
