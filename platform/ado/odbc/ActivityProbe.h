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
// connect, Network Timeout to answer, never asked again). With `mustProgress`,
// the mark the query gives must also have moved since the last asking, or the
// statement is Stalled (the first asking has nothing to compare with and passes).
//
// The asking runs on a thread of its own and is waited for at most as long as
// those bounds: a driver manager that lets one call at a time into its drivers
// (unixODBC with Threading=3) holds it up until the silent call has returned, and
// the answer is then Unknown. Both must outlive the object.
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

    StatementActivity statementActivity();

    // What one asking gave: Running with the query's one value, Ended when it gave no
    // row, Unknown when it could not be asked.
    struct Answer {
        StatementActivity activity;
        std::string mark;
    };

private:
    const DriverSettings& settings_;
    const std::string& activityQuery_;
    bool mustProgress_;
    std::string lastMark_;
    std::future<Answer> asking_;
};

} // namespace ado::odbc
