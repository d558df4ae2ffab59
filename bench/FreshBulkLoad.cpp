/*
 * Runs the load in a child process, then reads its figures from the last report line in the
 * output. Failures are sorted out before any parsing, and whatever the child printed is carried
 * into the error.
 */
#include "FreshBulkLoad.h"

#include "BoundedChild.h"

#include <cstring>
#include <sstream>
#include <stdexcept>

namespace bench {
namespace {

std::string trimmed(std::string text)
{
    const auto end = text.find_last_not_of(" \t\r\n");
    text.erase(end == std::string::npos ? 0 : end + 1);
    // For a blank text find_first_not_of gives npos, which substr would reject; min turns it into
    // 0 and the result is empty.
    return text.substr(std::min(text.find_first_not_of(" \t\r\n"), text.size()));
}

// The figures from the report line, if the output holds one.
std::optional<FreshBulkLoad> reported(const std::string& output)
{
    const auto at = output.rfind(kFreshBulkLoadReport);
    if (at == std::string::npos)
        return std::nullopt;
    std::istringstream line(output.substr(at + std::strlen(kFreshBulkLoadReport)));
    FreshBulkLoad load;
    // The order must match what runFreshBulkLoad prints: "1000 5000 300 10" is baseline 1000, peak
    // 5000, cache 300 and 10 rows.
    if (!(line >> load.baselineRssBytes >> load.peakRssBytes >> load.cacheBytes >> load.rows))
        return std::nullopt;
    return load;
}

} // namespace

FreshBulkLoad measureFreshBulkLoad(const std::vector<std::string>& command, const std::string& connectionString,
                                   std::chrono::milliseconds limit)
{
    const ChildRun run = runBounded(command, {"ITEMLOAD_CONNECTION=" + connectionString}, limit);
    const std::string said = trimmed(run.output);
    const std::string saying = said.empty() ? std::string() : ": " + said;
    // Comes before the signal test, or a timeout would be reported as signal 9.
    if (run.stopped)
        throw std::runtime_error("it took longer than " + std::to_string(limit.count() / 1000)
                                 + " s and was stopped" + saying);
    if (run.signal)
        throw std::runtime_error("it was ended by signal " + std::to_string(run.signal) + " ("
                                 + strsignal(run.signal) + ")" + saying);
    // The child prints its own error before it exits with 1, so that text stands alone when there
    // is any.
    if (run.exitStatus != 0)
        throw std::runtime_error(said.empty() ? "it ended with exit status " + std::to_string(run.exitStatus) : said);
    auto load = reported(run.output);
    if (!load)
        throw std::runtime_error("it reported no figures" + saying);
    return *load;
}

} // namespace bench
