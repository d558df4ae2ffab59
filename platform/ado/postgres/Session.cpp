#include "Session.h"

#include "Cursor.h"
#include "PartitionedRead.h"

#include "ado/OleException.h"
#include "ado/StatementText.h"

#include "core/NumberText.h"

namespace ado::postgres {
namespace {

// A data stream started by COPY is ended at once, so that the connection stays usable.
[[noreturn]] void refuseCopy(ServerConnection& connection, ExecStatusType status, const std::string& sql)
{
    if (status == PGRES_COPY_IN) {
        connection.send(Request::Change, sql,
                        [](PGconn* c) { return PQputCopyEnd(c, "the provider sends no data") == 1; });
    } else {
        char* data = nullptr;
        for (int got; (got = PQgetCopyData(connection.handle(), &data, 1)) >= 0;) {
            if (got == 0)
                connection.await(false, sql);
            else
                PQfreemem(data);
        }
    }
    while (connection.nextResult(sql)) {
    }
    throw EOleException(ErrorKind::StatementWrong, "The statement copies data in or out, which a command cannot do.",
                        sql);
}

// The rows a statement changed, from its command tag ("UPDATE 3"). The server counts
// rows for a SELECT (and CREATE TABLE AS) too; those changed none of the table's rows.
std::int64_t changedRows(PGresult* result)
{
    const std::string_view tag = PQcmdStatus(result);
    std::int64_t changed = 0;
    for (std::string_view verb : {"INSERT ", "UPDATE ", "DELETE ", "MERGE "})
        if (tag.substr(0, verb.size()) == verb)
            core::parseNumber(PQcmdTuples(result), changed);
    return changed;
}

} // namespace

std::unique_ptr<ProviderCursor> Session::openQuery(std::string_view sql)
{
    const std::string text = nonEmptyStatement(sql);
    connection_.readyForStatement();
    // Prepared and described first, so that a statement that changes data is not run by a query.
    // The extended protocol also refuses a text of more than one statement.
    connection_.send(Request::Query, text, [&](PGconn* c) { return PQsendPrepare(c, "", text.c_str(), 0, nullptr); });
    const ResultHandle prepared = connection_.onlyResult(text);
    if (PQresultStatus(prepared.get()) != PGRES_COMMAND_OK)
        connection_.fail(prepared.get(), Request::Query, text);
    connection_.send(Request::Query, text, [](PGconn* c) { return PQsendDescribePrepared(c, ""); });
    const ResultHandle described = connection_.onlyResult(text);
    if (PQresultStatus(described.get()) != PGRES_COMMAND_OK)
        connection_.fail(described.get(), Request::Query, text);
    if (PQnfields(described.get()) == 0)
        throw EOleException(ErrorKind::StatementWrong,
                            "The statement returns no rows, so it cannot be opened as a query.", text);
    bool askedServer = false;
    if (auto cursor = openInParts(connection_, parameters_, text, described.get(), readers_, openResults_, keptReader_,
                                  askedServer))
        return cursor;
    if (askedServer) { // which ended the statement prepared above
        connection_.send(Request::Query, text,
                         [&](PGconn* c) { return PQsendPrepare(c, "", text.c_str(), 0, nullptr); });
        const ResultHandle again = connection_.onlyResult(text);
        if (PQresultStatus(again.get()) != PGRES_COMMAND_OK)
            connection_.fail(again.get(), Request::Query, text);
    }

    connection_.send(Request::Query, text, [](PGconn* c) {
        return PQsendQueryPrepared(c, "", 0, nullptr, nullptr, nullptr, 0) && PQsetSingleRowMode(c);
    });
    return std::make_unique<Cursor>(connection_, text);
}

std::int64_t Session::execute(std::string_view sql)
{
    const std::string text = nonEmptyStatement(sql);
    openResults_->readAllAhead(); // their readers' locks would hold a change of the table back
    connection_.readyForStatement();
    // One statement only (the extended protocol's rule), run as its own transaction.
    connection_.send(Request::Change, text, [&](PGconn* c) {
        return PQsendQueryParams(c, text.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
    });
    const ResultHandle result = connection_.onlyResult(text);
    const ExecStatusType status = PQresultStatus(result.get());
    if (status == PGRES_COPY_IN || status == PGRES_COPY_OUT)
        refuseCopy(connection_, status, text);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        connection_.fail(result.get(), Request::Change, text);
    return changedRows(result.get());
}

} // namespace ado::postgres
