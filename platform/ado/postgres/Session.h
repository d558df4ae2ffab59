#pragma once
#include "ServerConnection.h"

#include "ado/Provider.h"

namespace ado::postgres {

class Session final : public ProviderSession {
public:
    explicit Session(ConnectParameters parameters) : connection_(std::move(parameters)) {}

    std::unique_ptr<ProviderCursor> openQuery(std::string_view sql) override;
    // Runs in a transaction of its own, so that a failure changes no row.
    std::int64_t execute(std::string_view sql) override;

private:
    ServerConnection connection_;
};

} // namespace ado::postgres
