#pragma once
#include "DriverSettings.h"
#include "DriverSockets.h"
#include "Handles.h"
#include "ServerDialect.h"
#include "SilenceWatch.h"

#include <cstdint>
#include <exception>
#include <optional>
#include <string>

namespace ado::odbc {

// How the driver hands over text bound as SQL_C_CHAR: as UTF-8, or in some other
// character set, when text is asked for as SQL_C_WCHAR (UTF-16) instead.
enum class TextEncoding { Utf8, Utf16 };

// One connection through the ODBC driver manager to a driver and its server, and
// the place where the driver's failures become EOleException with a message
// naming the database. Every call that may wait for the server runs under a
// SilenceWatch: Connect Timeout bounds the connect, Network Timeout the silence
// of every statement after it, where a server whose sessions the provider can
// list (ServerDialect::sessionQuery) is asked first what it is doing with the
// statement (ActivityProbe.h), and waited for as ado/StatementActivity.h tells.
// A connection that broke, went silent, or that the server closed while idle is
// connected again before the next statement; each new connection has a new
// generation, and the statements of an older one are gone with it.
class DriverConnection {
public:
    // What a silence as long as the Network Timeout means: ask the server whether it
    // is still at work, or take the connection as lost at once (for the asking itself,
    // which needs none of a session's set-up either).
    enum class OnSilence { AskTheServer, GiveUp };

    // Connects at once; throws when the driver cannot be found or the server
    // cannot be reached or refuses.
    explicit DriverConnection(DriverSettings settings, OnSilence onSilence = OnSilence::AskTheServer);
    ~DriverConnection();
    DriverConnection(const DriverConnection&) = delete;
    DriverConnection& operator=(const DriverConnection&) = delete;

    SQLHDBC handle() const { return connection_.get(); }
    std::uint64_t generation() const { return generation_; }
    // A cursor holds results of the connection from its opening to its end: the
    // server's bytes on the socket meanwhile are its rows, not a farewell.
    void cursorOpened() { ++openCursors_; }
    void cursorClosed() { --openCursors_; }
    const ErrorContext& context() const { return settings_.context; }
    const std::string& database() const { return settings_.context.database; }
    const ServerDialect& dialect() const { return *dialect_; }
    TextEncoding textEncoding() const { return textEncoding_; }
    // SQLGetInfo's texts, e.g. "MariaDB" and "10.11.000019", "libmaodbc.so" and "03.01.0015".
    const std::string& serverName() const { return serverName_; }
    const std::string& serverVersion() const { return serverVersion_; }
    const std::string& driverName() const { return driverName_; }
    const std::string& driverVersion() const { return driverVersion_; }
    // The character the server quotes identifiers with, e.g. '"' or '`'.
    char identifierQuote() const { return identifierQuote_; }

    // Makes the connection ready for a statement, connecting again when it was lost.
    void readyForStatement();
    // A new statement on the connection; throws when the driver cannot make one.
    StatementHandle newStatement();

    // The first value of the first row of `sql`, read as text of at most 63 bytes
    // (a null as empty), run under the silence bound: `ran` false when the statement
    // failed, `value` empty when it gave no row.
    struct FirstText {
        bool ran = false;
        std::optional<std::string> value;
    };
    FirstText firstText(const std::string& sql);

    // Runs `call`, a driver function that may wait for the server, under the
    // silence bound; throws the lost connection's error when the bound cut it.
    // A failure of the call itself after the bound cut it is the lost connection's too.
    template <typename Call> auto watched(const std::string& sql, Call&& call) -> decltype(call())
    {
        const SilenceWatch watch = silenceWatch();
        try {
            auto result = call();
            if (watch.fired())
                lose(sql);
            return result;
        } catch (const std::exception&) {
            if (watch.fired())
                lose(sql);
            throw;
        }
    }
    // The same for a call whose failure does not matter (a statement freed, a rollback).
    template <typename Call> void watchedQuietly(Call&& call) noexcept
    {
        try {
            const SilenceWatch watch = silenceWatch();
            call();
            lost_ = lost_ || watch.fired();
        } catch (...) {
        }
    }

    // Autocommit on or off (off: the next statement starts a transaction).
    void setAutocommit(bool on);
    // Ends the open transaction; a failure to commit throws.
    void commit(const std::string& sql);
    // Rolls the open transaction back and turns autocommit on again, where the
    // connection still stands; never throws.
    void rollbackQuietly() noexcept;

    // Throws the EOleException for the failure that `handle` (of kind `handleType`)
    // reports for `request` running `sql`, and marks the connection lost when
    // the failure says so.
    [[noreturn]] void fail(SQLSMALLINT handleType, SQLHANDLE handle, Request request, const std::string& sql);
    // The exception for the status records of a failed `request`, without the password.
    EOleException failure(Request request, const std::vector<Diagnostic>& records, const std::string& sql) const;
    // A change `statement` carried out (its result `rc`) with a warning that it cut or
    // changed a value (SQLSTATE 01004 or class 22) throws "... refused the change: ...".
    void refuseWarnedChange(SQLRETURN rc, SQLHSTMT statement, const std::string& sql);
    // The same for the warnings the server keeps of the last statement, where its driver
    // reports none (see ServerDialect::warningsQuery).
    void refuseServerWarnings(const std::string& sql);
    // The same for a message of the provider's own about the statement.
    [[noreturn]] void refuse(ErrorKind kind, const std::string& message, const std::string& sql) const;

private:
    void connect();
    void disconnect() noexcept;
    void describe();
    void setUpSession();
    // The session's statement in the server's list of sessions, for the probe; empty without one.
    std::string activityQuery();
    // The bound of one call: the sockets shut down after a silence of the Network
    // Timeout, unless the server, where it can be asked, says to wait on.
    SilenceWatch silenceWatch();
    TextEncoding probeTextEncoding();
    [[noreturn]] void lose(const std::string& sql);

    DriverSettings settings_;
    OnSilence onSilence_;
    std::string activityQuery_;
    EnvironmentHandle environment_;
    ConnectionHandle connection_;
    DriverSockets sockets_;
    std::optional<ServerDialect> dialect_;
    TextEncoding textEncoding_ = TextEncoding::Utf16;
    std::string serverName_, serverVersion_, driverName_, driverVersion_;
    char identifierQuote_ = '"';
    std::uint64_t generation_ = 0;
    int openCursors_ = 0;
    bool connected_ = false;
    bool lost_ = false;
};

} // namespace ado::odbc
