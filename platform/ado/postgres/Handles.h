#pragma once
#include <libpq-fe.h>
#include <memory>

namespace ado::postgres {

struct ConnectionFinisher {
    void operator()(PGconn* connection) const
    {
        // The farewell libpq sends on closing must not wait for room in a connection that carries nothing.
        PQsetnonblocking(connection, 1);
        PQfinish(connection);
    }
};
using ConnectionHandle = std::unique_ptr<PGconn, ConnectionFinisher>;

struct ResultClearer {
    void operator()(PGresult* result) const { PQclear(result); }
};
using ResultHandle = std::unique_ptr<PGresult, ResultClearer>;

} // namespace ado::postgres
