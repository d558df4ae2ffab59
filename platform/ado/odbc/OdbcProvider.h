#pragma once
#include "ado/Provider.h"

namespace ado::odbc {

// Databases reached through the ODBC driver manager and a driver of their own
// (MariaDB's, PostgreSQL's, ...). The connection string names a data source
// (DSN=NAME) or a driver (Driver={NAME}) with its settings (Server, Port,
// Database, UID, PWD, or any the driver knows), all handed to the driver as
// written; only Persist Security Info, Connect Timeout and Network Timeout are
// the provider's own.
class OdbcProvider final : public Provider {
public:
    std::unique_ptr<ProviderSession> open(const ConnectionString& settings) override;
    // Streams only where the driver does; the drivers tried read the whole result at once.
    ProviderCapabilities capabilities() const override { return {}; }
};

} // namespace ado::odbc
