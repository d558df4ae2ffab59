#pragma once
#include "ConnectParameters.h"
#include "ErrorMessage.h"
#include "Handles.h"
#include "RowValues.h"

#include <mysql.h>

#include <optional>
#include <string>
#include <vector>

namespace ado::mariadb {

class Cursor;

// Rows of a small result, read whole; a null value is nullopt.
using TextRows = std::vector<std::vector<std::optional<std::string>>>;

// One connection to a MariaDB or MySQL server through Connector/C's non-blocking
// calls, and the place where its failures become EOleException with a message
// naming the database. A connection the server has ended or lost is opened
// again before the next statement.
//
// No wait on the server is without a bound (see ado/SocketWait.h): connecting
// takes at most the Connect Timeout, and while a statement runs the connection
// may carry nothing for at most the Network Timeout. Then the server is asked
// over a connection of its own whether the session is still at work on it
// (ActivityProbe.h); a connection silent for longer is shut down at once and
// reported as "The connection to the database '…' was lost."
class ServerConnection {
public:
    // What a silence as long as the Network Timeout means: ask the server whether it
    // is still at work, or take the connection as lost at once (for the asking itself).
    enum class OnSilence { AskTheServer, GiveUp };

    // Connects at once; throws when the server cannot be reached or refuses.
    explicit ServerConnection(ConnectParameters parameters, OnSilence onSilence = OnSilence::AskTheServer);
    ~ServerConnection();
    ServerConnection(const ServerConnection&) = delete;
    ServerConnection& operator=(const ServerConnection&) = delete;

    // Null after the connection was lost or given up, until readyForStatement().
    MYSQL* handle() const { return connection_.get(); }
    // "host:port/database", as the connection was asked for.
    const std::string& database() const { return database_; }
    const ConnectParameters& parameters() const { return parameters_; }

    // Makes the connection ready to send a statement: has a cursor whose rows are
    // still arriving read them ahead, and reconnects when the connection was lost
    // or the server closed it meanwhile (throwing when that fails).
    void readyForStatement();
    // The cursor whose rows the server is sending; at most one at a time.
    void streamingStarted(Cursor& cursor) { streaming_ = &cursor; }
    void streamingEnded() { streaming_ = nullptr; }

    // Sends `sql` and reads the server's first answer to it: its columns, when it
    // returns rows (then useResult() or storeResult() follows). Throws as `request` failing.
    void query(const std::string& sql, Request request = Request::Query);
    // The rows of the query just run, to be read one by one with fetchRow(). The
    // connection owns the result: it goes with endResult(), or when the connection closes.
    MYSQL_RES* useResult(const std::string& sql);
    // The next row of the result, null after the last; throws when the read fails.
    MYSQL_ROW fetchRow(const std::string& sql);
    // Frees the result whose rows were all read.
    void endResult() { streamed_.reset(); }
    // Reads the rest of the result while its rows have all arrived already, and
    // keeps the connection; else shuts it down as abandon() does.
    void endResultWithoutWaiting() noexcept;
    // Runs `sql` and returns all its rows (none for a statement without any).
    TextRows rows(const std::string& sql, Request request = Request::Query);
    // Runs `sql`, a statement without rows.
    void run(const std::string& sql, Request request = Request::Query);
    // Reads and drops the rest of what the statement just run returns.
    void discardResults(const std::string& sql);
    // What the statement `sql` returns, asked of the server without running it.
    struct Described {
        unsigned int columns = 0; // ~0u when the server cannot tell without running it
        // The one table every column is a column of, named as the server knows it; empty otherwise.
        std::string schema;
        std::string table;
        ResultColumns result; // the columns as the server describes them
    };
    Described describe(const std::string& sql);
    // `text` as a quoted string literal of the session's character set.
    std::string quoted(std::string_view text) const;
    // Ends the statement under way without waiting for it: the connection is
    // shut down and closed (the server then ends the statement too), and the
    // next statement connects again.
    void abandon() noexcept;

    // Throws the EOleException for the library's last failure of `request` running `sql`.
    [[noreturn]] void fail(Request request, const std::string& sql);

    // Completes a non-blocking call: `start()` and `resume(ready)` return the
    // library's wait status, 0 once the call is done.
    template <class Start, class Resume> void complete(const std::string& sql, Start&& start, Resume&& resume)
    {
        silenced_ = false;
        for (int status = start(); status != 0;)
            status = resume(awaitSocket(status));
        if (silenced_)
            lost(sql);
    }

private:
    void connect();
    void close() noexcept;
    MYSQL* live(const std::string& sql) const;
    bool closedByServer() const;
    int awaitSocket(int status);
    [[noreturn]] void lost(const std::string& sql);
    [[noreturn]] void failToConnect(bool timedOut);
    ResultHandle storeResult(const std::string& sql, Request request);

    ConnectParameters parameters_;
    OnSilence onSilence_;
    ConnectionHandle connection_;
    ResultHandle streamed_; // the result whose rows are read one by one; freed before the connection
    std::string database_;
    unsigned long sessionId_ = 0; // the server's number of the session, which its process list shows
    bool silenced_ = false; // the last call's silence ended the connection
    Cursor* streaming_ = nullptr;
};

} // namespace ado::mariadb
