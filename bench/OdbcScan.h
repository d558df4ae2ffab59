#pragma once
#include "ItemScan.h"

#include "ado/ConnectionString.h"
#include "ado/odbc/DriverConnection.h"

#include <memory>
#include <string>

namespace bench {

// The driver's own limit: the item query on a connection of the scan's own, made
// as the ODBC provider makes its connections (the same driver, the same settings)
// and kept open between runs as the window keeps its own; its rows fetched in
// blocks of about a megabyte into arrays bound column by column, as text in the
// form the driver serves best (UTF-8, or UTF-16 made UTF-8), each value's length
// and first byte read. A column without a width to bind is read with SQLGetData.
// Failures throw EOleException with the provider's messages, which name the
// database, never the password.
class OdbcScan final : public ItemScan {
public:
    // Connects at once.
    explicit OdbcScan(const ado::ConnectionString& settings);

    ScanResult run() override;
    std::string mode() const override { return "ODBC block fetch"; }
    std::optional<std::string> serverName() const override { return connection_->serverName(); }
    std::optional<std::string> serverVersion() const override { return connection_->serverVersion(); }
    std::optional<std::string> driver() const override;

private:
    std::unique_ptr<ado::odbc::DriverConnection> connection_;
};

} // namespace bench
