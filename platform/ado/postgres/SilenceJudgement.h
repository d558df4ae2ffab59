#pragma once

namespace ado::postgres {

// What the server shows of a session's own server process once the session's
// connection has carried nothing for the Network Timeout (see ActivityProbe.h).
enum class BackendActivity {
    Working, // runs the statement, waits on no client, and its process is seen running
    Listed, // runs the statement and waits on no client, but its process cannot be seen
    Ended, // runs no statement, or waits on its client: the answer may be on its way
    Stopped, // listed as running the statement, but its process is stopped
    Unknown, // the server did not answer the asking
};

// What a silence comes to after an asking.
enum class SilenceVerdict {
    Wait, // for another Network Timeout
    Lost, // the connection is gone, or its server process with it
    TooLong, // the server is up, but the statement has had its time
};

// Judges one silence, asking after asking, of a statement that may change rows
// (`changes`: a command rather than a query) or only reads:
// - Working: a change is waited for as long as the server shows it at work, a
//   read for one more Network Timeout, then it is TooLong whatever else the server does;
// - Listed: one more Network Timeout for either, since a process that is not seen
//   may be stopped; then TooLong;
// - Ended: once more, for an answer the server has sent already; Lost the second time;
// - Stopped, Unknown: Lost.
// A session that holds a transaction id has changed rows, whatever it was sent as.
class SilenceJudgement {
public:
    explicit SilenceJudgement(bool changes) : changes_(changes) {}

    SilenceVerdict after(BackendActivity activity, bool holdsTransactionId);

private:
    bool changes_;
    bool ended_ = false; // said Ended already in this silence
    bool granted_ = false; // had its one more Network Timeout
};

} // namespace ado::postgres
