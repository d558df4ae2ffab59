#pragma once
#include <mysql.h>

#include <memory>

namespace ado::mariadb {

// Closes a connection without waiting on its server: the farewell is sent only
// when the socket takes it at once.
void closeWithoutWaiting(MYSQL* mysql) noexcept;

struct ConnectionCloser {
    void operator()(MYSQL* mysql) const { closeWithoutWaiting(mysql); }
};
using ConnectionHandle = std::unique_ptr<MYSQL, ConnectionCloser>;

// For results whose rows are all read, or whose connection is shut down: freeing
// an unread result would read its rows to the end.
struct ResultFreer {
    void operator()(MYSQL_RES* result) const { mysql_free_result(result); }
};
using ResultHandle = std::unique_ptr<MYSQL_RES, ResultFreer>;

} // namespace ado::mariadb
