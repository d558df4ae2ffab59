#pragma once
#include "ConnectParameters.h"
#include "ErrorMessage.h"
#include "Handles.h"

#include <string>
#include <string_view>

namespace ado::postgres {

class Cursor;

// One connection to a PostgreSQL server, and the place where its failures
// become EOleException with a message naming the database. A connection the
// server has ended or lost is opened again before the next statement.
//
// No wait on the server is without a bound (see ado/SocketWait.h): connecting
// takes at most the Connect Timeout, and while a statement runs the connection
// may carry nothing for at most the Network Timeout. Then the server is asked
// over a connection of its own what the session's server process is doing
// (ActivityProbe.h), and the connection may stay silent for another Network
// Timeout as SilenceJudgement.h tells. A connection given up is closed at once
// and reported as "The connection to the database '…' was lost.", or, where the
// server is up and the statement has had its time, as "The database '…' did not
// answer in time …"; the next statement connects again. The server's side of
// the session has bounds of its own (SessionBounds.h).
class ServerConnection {
public:
    // What a silence as long as the Network Timeout means: ask the server whether it
    // is still at work, or take the connection as lost at once (for the asking itself).
    enum class OnSilence { AskTheServer, GiveUp };

    // Connects at once; throws when the server cannot be reached or refuses.
    explicit ServerConnection(ConnectParameters parameters, OnSilence onSilence = OnSilence::AskTheServer);

    // Null after the connection was lost or given up, until readyForStatement().
    PGconn* handle() const { return connection_.get(); }
    // "host:port/database", as the connection was made.
    const std::string& database() const { return database_; }

    // Makes the connection ready to send a statement: has a cursor whose rows
    // are still arriving read them ahead, and reconnects when the connection
    // was lost (throwing when that fails).
    void readyForStatement();

    // The cursor whose rows the server is sending; at most one at a time.
    void streamingStarted(Cursor& cursor) { streaming_ = &cursor; }
    void streamingEnded() { streaming_ = nullptr; }

    // Sends a request of `sql` within the bound: `send` makes the PQsend... call
    // (and PQsetSingleRowMode) and returns whether they succeeded.
    template <class Send> void send(Request request, const std::string& sql, Send&& send)
    {
        request_ = request;
        const NonBlocking nonBlocking(*this);
        if (!send(connection_.get()))
            fail(nullptr, request, sql);
        flush(request, sql);
    }
    // The running statement's next result, null after its last one.
    ResultHandle nextResult(const std::string& sql);
    // The running statement's first result, once every result after it is read
    // (but a COPY's at once, for the caller to end the copy).
    ResultHandle onlyResult(const std::string& sql);
    // Waits until the server sends something (or, `toSend`, can take more), within
    // the bound while the server is not at work on the statement, and takes in what arrived.
    void await(bool toSend, const std::string& sql);
    // Sends what libpq holds for the server, within the bound.
    void flush(Request request, const std::string& sql);
    // Ends the statement under way without waiting for it: the connection is
    // closed (the server then ends the statement too), and the next statement
    // connects again.
    void abandon();

    // Throws the EOleException for the failed `result` (null when libpq made
    // none) of `request` running `sql`.
    [[noreturn]] void fail(const PGresult* result, Request request, const std::string& sql) const;

private:
    // libpq's sending calls return instead of blocking while this lives.
    class NonBlocking {
    public:
        explicit NonBlocking(ServerConnection& owner);
        ~NonBlocking();
        NonBlocking(const NonBlocking&) = delete;
        NonBlocking& operator=(const NonBlocking&) = delete;

    private:
        ServerConnection& owner_;
        PGconn* connection_;
    };

    void connect();
    bool lostWhileIdle() const;
    [[noreturn]] void failToConnect() const;
    [[noreturn]] void lost(const std::string& sql);
    [[noreturn]] void givenUp(const std::string& sql);
    void describe();

    ConnectParameters parameters_;
    OnSilence onSilence_;
    ConnectionHandle connection_;
    int backendPid_ = 0; // the server process of the session, which the server's activity lists
    Request request_ = Request::Query; // what the statement under way was sent as
    std::string database_;
    Cursor* streaming_ = nullptr;
};

} // namespace ado::postgres
