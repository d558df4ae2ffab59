#pragma once
#include "ado/Provider.h"

namespace ado::mariadb {

// Databases on a MariaDB or MySQL server, reached through MariaDB Connector/C.
// The connection string gives "Data Source" (the host), "Port", "Socket",
// "Initial Catalog" (the database), "User ID", "Password" and the library's TLS
// options; any other key is an error.
class MariaProvider final : public Provider {
public:
    std::unique_ptr<ProviderSession> open(const ConnectionString& settings) override;
    ProviderCapabilities capabilities() const override
    {
        return {.readsInParts = true, .consistentParts = true, .streams = true};
    }
};

} // namespace ado::mariadb
