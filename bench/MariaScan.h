#pragma once
#include "ItemScan.h"
#include "MariaParallelScan.h"

#include "ado/ConnectionString.h"
#include "ado/mariadb/ServerConnection.h"

#include <memory>
#include <string>

namespace bench {

// The server's own limit through its C client library: the item query on a
// connection of the scan's own, made as the MariaDB provider makes its
// connections and kept open between runs as the window keeps its own, its rows
// streamed (mysql_use_result, then mysql_fetch_row until the last), each value's
// length and first byte read. Failures throw EOleException with the provider's
// messages, which name the database, never the password.
class MariaScan final : public ItemScan {
public:
    // Connects at once.
    explicit MariaScan(const ado::ConnectionString& settings);

    ScanResult run() override;
    std::string mode() const override { return "mysql_use_result"; }
    std::optional<std::string> serverName() const override;
    std::optional<std::string> serverVersion() const override;
    std::optional<ScanResult> runInParallel(std::size_t readers) override { return parallel_.run(readers); }

private:
    std::unique_ptr<ado::mariadb::ServerConnection> connection_;
    MariaParallelScan parallel_;
};

} // namespace bench
