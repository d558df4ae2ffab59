#pragma once
#include "ItemScan.h"
#include "ServerParallelScan.h"

#include "ado/ConnectionString.h"
#include "ado/postgres/ServerConnection.h"

#include <memory>
#include <string>

namespace bench {

// The server's own limit: the item query on a connection of the scan's own, made
// as the provider makes its connections and kept open between runs as the
// window keeps its own, its rows taken in libpq's single-row mode (the fastest of
// libpq's full reads of this query here: before a whole PQexec result and COPY
// TO STDOUT), each value's text and length read. Failures throw EOleException
// with the provider's messages, which name the database, never the password.
class ServerScan final : public ItemScan {
public:
    // Connects at once.
    explicit ServerScan(const ado::ConnectionString& settings);

    ScanResult run() override;
    std::string mode() const override { return "libpq single-row"; }
    std::optional<std::string> serverName() const override { return "PostgreSQL"; }
    std::optional<std::string> serverVersion() const override;
    std::optional<ScanResult> runInParallel(std::size_t readers) override { return parallel_.run(readers); }

private:
    std::unique_ptr<ado::postgres::ServerConnection> connection_;
    ServerParallelScan parallel_;
};

} // namespace bench
