#pragma once
#include "ConnectParameters.h"
#include "SilenceJudgement.h"

#include <string_view>

namespace ado::postgres {

// Asks what the server shows of the session whose server process is
// `backendPid`, over a short-lived connection of its own made with `parameters`
// (Unknown when the server cannot be reached or does not answer within that
// connection's own bounds: Connect Timeout to connect, Network Timeout to
// answer, never asked again).
//
// pg_stat_activity says whether the session runs a statement (`active`) and on
// what it waits: a session blocked on its client (ClientRead, ClientWrite) waits
// for bytes the silent connection does not carry, any other wait (a lock, I/O, a
// sleep) is the server's own work. It is the process's own report, which a
// process stopped alone (SIGSTOP) keeps showing; and nothing another session
// can see on PostgreSQL 15 moves only while one process works: the statistics
// reach the shared counters at the end of a transaction, the write-ahead log
// grows for every session alike. So the server is asked to read the process's
// state in its system's process table (/proc/PID/stat), which a stopped process
// shows as such. Only a role that may read the server's files (superuser or
// pg_read_server_files) may ask, and only a Linux server answers; for any other
// the session is Listed.
class ActivityProbe {
public:
    struct Answer {
        BackendActivity activity;
        bool holdsTransactionId; // the session has changed rows in its transaction
    };

    ActivityProbe(const ConnectParameters& parameters, int backendPid)
        : parameters_(parameters), backendPid_(backendPid)
    {
    }

    Answer backendActivity() noexcept;

    // A process's state from its /proc/PID/stat line: Stopped (stopped, or at a tracer's
    // stop), Ended (dead, not yet reaped) or Working; Listed for a line that does not read.
    static BackendActivity processActivity(std::string_view statLine);

private:
    const ConnectParameters& parameters_;
    int backendPid_;
};

} // namespace ado::postgres
