/*
 * Finds out over a second, short-lived connection whether a session still runs a statement: a row
 * in the answer means Running, no row Ended, and any exception Unknown.
 */
#include "ActivityProbe.h"

#include "ServerConnection.h"

#include "ado/odbc/ServerDialect.h"

namespace ado::mariadb {

StatementActivity ActivityProbe::statementActivity() noexcept
{
    try {
        ServerConnection probe(parameters_.named("itemload probe"), ServerConnection::OnSilence::GiveUp);
        const std::string sql = odbc::ServerDialect("MariaDB").activityQuery(std::to_string(sessionId_));
        return probe.rows(sql).empty() ? StatementActivity::Ended : StatementActivity::Running;
    } catch (...) {
        return StatementActivity::Unknown;
    }
}

} // namespace ado::mariadb
