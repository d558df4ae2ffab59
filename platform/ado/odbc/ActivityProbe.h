#pragma once
#include "DriverSettings.h"

#include <future>
#include <optional>
#include <string>

namespace ado::odbc {

// Asks whether the server is still at work on a session's statement, with
// `activityQuery` (ServerDialect::activityQuery) over a short-lived connection of
// its own made with `settings`. With `mustProgress`, the mark the query gives
// must also have moved since the last asking (the first asking of a silence has
// nothing to compare with and passes). A server that cannot be reached or does
// not answer within that connection's own bounds (Connect Timeout to connect,
// Network Timeout to answer, never asked again) is not at work.
//
// The asking runs on a thread of its own and is waited for at most as long as
// those bounds: a driver manager that lets one call at a time into its drivers
// (unixODBC with Threading=3) holds it up until the silent call has returned, and
// the answer is then no. Both must outlive the object.
class ActivityProbe {
public:
    ActivityProbe(const DriverSettings& settings, const std::string& activityQuery, bool mustProgress)
        : settings_(settings), activityQuery_(activityQuery), mustProgress_(mustProgress)
    {
    }
    // Waits for an asking still under way, which its connection's bounds end.
    ~ActivityProbe() = default;
    ActivityProbe(const ActivityProbe&) = delete;
    ActivityProbe& operator=(const ActivityProbe&) = delete;

    bool statementStillRuns();

private:
    const DriverSettings& settings_;
    const std::string& activityQuery_;
    bool mustProgress_;
    std::string lastMark_;
    std::future<std::optional<std::string>> asking_;
};

} // namespace ado::odbc
