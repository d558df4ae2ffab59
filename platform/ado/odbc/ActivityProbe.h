#pragma once
#include "DriverSettings.h"

#include "ado/StatementActivity.h"

#include <future>
#include <string>

namespace ado::odbc {

// Asks what the server says of a session's statement, with `activityQuery`
// (ServerDialect::activityQuery) over a short-lived connection of its own made
// with `settings`: Running or Ended, or Unknown when the server cannot be reached
// or does not answer within that connection's own bounds (Connect Timeout to
// connect, Network Timeout to answer, never asked again).
//
// The asking runs on a thread of its own and is waited for at most as long as
// those bounds: a driver manager that lets one call at a time into its drivers
// (unixODBC with Threading=3) holds it up until the silent call has returned, and
// the answer is then Unknown. Both must outlive the object.
class ActivityProbe {
public:
    ActivityProbe(const DriverSettings& settings, const std::string& activityQuery)
        : settings_(settings), activityQuery_(activityQuery)
    {
    }
    // Waits for an asking still under way, which its connection's bounds end.
    ~ActivityProbe() = default;
    ActivityProbe(const ActivityProbe&) = delete;
    ActivityProbe& operator=(const ActivityProbe&) = delete;

    StatementActivity statementActivity();

private:
    const DriverSettings& settings_;
    const std::string& activityQuery_;
    std::future<StatementActivity> asking_;
};

} // namespace ado::odbc
