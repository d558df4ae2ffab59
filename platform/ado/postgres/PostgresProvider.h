#pragma once
#include "ado/Provider.h"

namespace ado::postgres {

// Databases on a PostgreSQL server, reached through libpq. The connection
// string gives "Data Source" (a host name, an address, or the folder of the
// server's socket), "Port", "Initial Catalog" (the database), "User ID" and
// "Password"; what it leaves out, libpq's defaults, environment and password
// file fill in. Any other key is an error.
class PostgresProvider final : public Provider {
public:
    std::unique_ptr<ProviderSession> open(const ConnectionString& settings) override;
    ProviderCapabilities capabilities() const override
    {
        return {.readsInParts = true, .consistentParts = true, .streams = true};
    }
};

} // namespace ado::postgres
