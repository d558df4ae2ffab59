#pragma once
#include "ado/Provider.h"

namespace ado::sqlite {

// Stores a database as an SQLite file. "Data Source" names an existing file; a
// relative name is taken from the current folder at the time of opening.
class SqliteProvider final : public Provider {
public:
    std::unique_ptr<ProviderSession> open(const ConnectionString& settings) override;
    ProviderCapabilities capabilities() const override
    {
        return {.readsInParts = true, .consistentParts = true, .streams = true};
    }
};

} // namespace ado::sqlite
