#include "Session.h"

#include "Cursor.h"
#include "PartitionedRead.h"

#include "ado/OleException.h"
#include "ado/StatementText.h"
#include "ado/odbc/ServerDialect.h"

namespace ado::mariadb {
std::unique_ptr<ProviderCursor> Session::openQuery(std::string_view sql)
{
    const std::string text = nonEmptyStatement(sql);
    connection_.readyForStatement();
    // Described first, so that a statement that changes data is not run by a query.
    // Neither the server's preparing nor its running takes more than one statement.
    const ServerConnection::Described described = connection_.describe(text);
    if (described.columns == 0)
        throw EOleException(ErrorKind::StatementWrong, "The statement returns no rows, so it cannot be opened as a query.",
                            text);
    if (auto cursor = openInParts(connection_, parameters_, text, described, readers_, openResults_))
        return cursor;
    connection_.query(text);
    if (mysql_field_count(connection_.handle()) == 0) {
        connection_.discardResults(text);
        throw EOleException(ErrorKind::StatementWrong, "The statement returns no rows, so it cannot be opened as a query.",
                            text);
    }
    return std::make_unique<Cursor>(connection_, text);
}

std::int64_t Session::execute(std::string_view sql)
{
    const std::string text = nonEmptyStatement(sql);
    openResults_->readAllAhead(); // their readers' snapshots would hold nothing back, but their connections are busy
    connection_.readyForStatement();
    connection_.run("START TRANSACTION", Request::Change);
    try {
        connection_.query(text, Request::Change);
        MYSQL* mysql = connection_.handle();
        // A statement that returns rows changed none; whatever it returns is dropped.
        const std::int64_t changed = mysql_field_count(mysql) == 0 ? std::int64_t(mysql_affected_rows(mysql)) : 0;
        const bool warned = mysql_warning_count(mysql) > 0;
        connection_.discardResults(text);
        if (warned)
            refuseWarnings(text);
        connection_.run("COMMIT", Request::Change);
        return std::max<std::int64_t>(changed, 0);
    } catch (...) {
        rollbackQuietly();
        throw;
    }
}

void Session::refuseWarnings(const std::string& sql)
{
    // Outside strict mode the server cuts a text that does not fit, or stores 0 for a number
    // it cannot read, and only warns: each row is Level, Code, Message; a note changes nothing.
    const TextRows warnings
        = connection_.rows(std::string(odbc::ServerDialect("MariaDB").warningsQuery()), Request::Change);
    for (const auto& warning : warnings)
        if (warning.size() >= 3 && warning[0] != "Note")
            throw EOleException(ErrorKind::ChangeRefused, refusedChangeMessage(connection_.database(), warning[2].value_or("")),
                                sql);
}

void Session::rollbackQuietly() noexcept
{
    try {
        if (connection_.handle())
            connection_.run("ROLLBACK", Request::Change);
    } catch (...) { // a connection that cannot roll back is gone, and the server rolls back
    }
}

} // namespace ado::mariadb
