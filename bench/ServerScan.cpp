/*
 * Runs the item query on one connection and consumes it row by row, adding up rows and value
 * bytes, so memory need not hold the whole result. The parallel variant has connections of its own
 * and shares only the settings.
 */
#include "ServerScan.h"

#include "ado/postgres/Handles.h"
#include "data/ItemQuery.h"

#include <stdexcept>

namespace bench {

using ado::postgres::Request;
using ado::postgres::ResultHandle;

ServerScan::ServerScan(const ado::ConnectionString& settings)
    : connection_(std::make_unique<ado::postgres::ServerConnection>(ado::postgres::ConnectParameters(settings))),
      parallel_(settings)
{
}

ScanResult ServerScan::run()
{
    connection_->readyForStatement();
    const std::string sql(data::kItemQuery);
    // Single-row mode must be chosen right after sending, before the first result is fetched.
    connection_->send(Request::Query, sql,
                      [&](PGconn* c) { return PQsendQuery(c, sql.c_str()) && PQsetSingleRowMode(c); });

    ScanResult result;
    std::uintptr_t touched = 0; // keeps the reads from being optimised away
    ResultHandle last;
    while (ResultHandle row = connection_->nextResult(sql)) {
        // Rows arrive as single-tuple results; a closing result without rows, or an error, follows
        // and is kept for the status check after the loop.
        if (PQresultStatus(row.get()) != PGRES_SINGLE_TUPLE) {
            last = std::move(row);
            continue;
        }
        const int columns = PQnfields(row.get());
        for (int c = 0; c < columns; ++c) {
            if (PQgetisnull(row.get(), 0, c))
                continue;
            const char* text = PQgetvalue(row.get(), 0, c);
            result.payloadBytes += static_cast<std::uint64_t>(PQgetlength(row.get(), 0, c));
            touched += static_cast<unsigned char>(text[0]);
        }
        ++result.rows;
    }
    if (PQresultStatus(last.get()) != PGRES_TUPLES_OK)
        connection_->fail(last.get(), Request::Query, sql);
    if (touched == std::uintptr_t(-1))
        throw std::logic_error("unreachable");
    return result;
}

std::optional<std::string> ServerScan::serverVersion() const
{
    // The number holds major * 10000 + minor from PostgreSQL 10 on: 150004 gives "15.4".
    const int version = PQserverVersion(connection_->handle());
    return std::to_string(version / 10000) + "." + std::to_string(version % 10000);
}

} // namespace bench
