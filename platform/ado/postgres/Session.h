#pragma once
#include "KeptConnection.h"
#include "ServerConnection.h"

#include "ado/PartitionedCursor.h"
#include "ado/Provider.h"

#include <cstddef>
#include <memory>
#include <optional>

namespace ado::postgres {

// A plain read of a table may be read by `readers` connections of their own at
// once (by as many as pay off when not given), each made with the session's
// parameters; one of them is kept for the next such read while the session lives.
class Session final : public ProviderSession {
public:
    explicit Session(ConnectParameters parameters, std::optional<std::size_t> readers = std::nullopt)
        : parameters_(parameters), connection_(std::move(parameters)), readers_(readers)
    {
    }

    std::unique_ptr<ProviderCursor> openQuery(std::string_view sql) override;
    // Runs in a transaction of its own, so that a failure changes no row.
    std::int64_t execute(std::string_view sql) override;

private:
    ConnectParameters parameters_;
    ServerConnection connection_;
    std::optional<std::size_t> readers_;
    std::shared_ptr<OpenResults> openResults_ = std::make_shared<OpenResults>();
    std::shared_ptr<KeptConnection> keptReader_ = std::make_shared<KeptConnection>();
};

} // namespace ado::postgres
