/*
 * Runs one statement to its end on a connection that the caller has already made ready, since
 * nothing here reconnects, and picks single values out of the result.
 */
#include "ServerStatement.h"

namespace ado::postgres {

ResultHandle runStatement(ServerConnection& connection, const std::string& sql,
                          const std::vector<std::string>& parameters, Request request)
{
    // These pointers refer into `parameters`, which must stay unchanged until the send returns.
    std::vector<const char*> values;
    values.reserve(parameters.size());
    for (const std::string& parameter : parameters)
        values.push_back(parameter.c_str());
    connection.send(request, sql, [&](PGconn* c) {
        return PQsendQueryParams(c, sql.c_str(), int(values.size()), nullptr, values.data(), nullptr, nullptr, 0);
    });
    ResultHandle result = connection.onlyResult(sql);
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        connection.fail(result.get(), request, sql);
    return result;
}

std::string firstValue(const PGresult* result)
{
    // A null result, no row, no column and an SQL NULL all give the same empty text as an empty
    // value does.
    if (!result || PQntuples(result) < 1 || PQnfields(result) < 1 || PQgetisnull(result, 0, 0))
        return {};
    return std::string(PQgetvalue(result, 0, 0), std::size_t(PQgetlength(result, 0, 0)));
}

} // namespace ado::postgres
