/*
 * Streams the item query over one connection and counts rows and payload bytes as they pass,
 * keeping no row. A run readies the connection, sends the query, reads the result to its end and
 * then ends it, which frees the connection for the next statement. Reading in parts is left to a
 * second object, which makes its own connections from the same settings.
 */
#include "MariaScan.h"

#include "data/ItemQuery.h"

#include <stdexcept>

namespace bench {

MariaScan::MariaScan(const ado::ConnectionString& settings)
    : connection_(std::make_unique<ado::mariadb::ServerConnection>(ado::mariadb::ConnectParameters(settings))),
      parallel_(settings)
{
}

ScanResult MariaScan::run()
{
    connection_->readyForStatement();
    const std::string sql(data::kItemQuery);
    connection_->query(sql);
    MYSQL_RES* rows = connection_->useResult(sql);
    const unsigned int columns = mysql_num_fields(rows);

    ScanResult result;
    std::uintptr_t touched = 0; // keeps the reads from being optimised away
    // The library's own blocking read: the limit the provider's bounded one is measured against.
    while (MYSQL_ROW row = mysql_fetch_row(rows)) {
        const unsigned long* lengths = mysql_fetch_lengths(rows);
        for (unsigned int c = 0; c < columns; ++c) {
            // A NULL value comes as a null pointer and adds nothing to the payload. An empty
            // string has length 0 but still ends in a zero byte, so reading its first byte is
            // valid.
            if (!row[c])
                continue;
            result.payloadBytes += lengths[c];
            touched += static_cast<unsigned char>(row[c][0]);
        }
        ++result.rows;
    }
    if (mysql_errno(connection_->handle()) != 0)
        connection_->fail(ado::mariadb::Request::Query, sql);
    connection_->endResult();
    if (touched == std::uintptr_t(-1))
        throw std::logic_error("unreachable");
    return result;
}

std::optional<std::string> MariaScan::serverName() const
{
    const char* version = mysql_get_server_info(connection_->handle());
    return version && std::string_view(version).find("MariaDB") != std::string_view::npos ? "MariaDB" : "MySQL";
}

std::optional<std::string> MariaScan::serverVersion() const
{
    const unsigned long version = mysql_get_server_version(connection_->handle());
    // The number holds major * 10000 + minor * 100 + patch: 120304 gives 12, then 1203 % 100 = 3,
    // then 4, so "12.3.4".
    return std::to_string(version / 10000) + "." + std::to_string(version / 100 % 100) + "."
        + std::to_string(version % 100);
}

} // namespace bench
