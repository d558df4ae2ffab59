#pragma once
#include "ServerConnection.h"

#include "ado/PartitionedCursor.h"
#include "ado/Provider.h"

#include <cstddef>
#include <memory>
#include <optional>

namespace ado::mariadb {

// A plain read of an InnoDB table may be read by `readers` connections of their
// own at once (by as many as pay off when not given), each made with the
// session's parameters, all under one consistent snapshot.
class Session final : public ProviderSession {
public:
    explicit Session(ConnectParameters parameters, std::optional<std::size_t> readers = std::nullopt)
        : parameters_(parameters), connection_(std::move(parameters)), readers_(readers)
    {
    }

    std::unique_ptr<ProviderCursor> openQuery(std::string_view sql) override;
    // Runs in a transaction of its own, so that a failure changes no row; a value
    // the server only warns about (cut, or changed to fit) fails it as well.
    std::int64_t execute(std::string_view sql) override;

private:
    void refuseWarnings(const std::string& sql);
    void rollbackQuietly() noexcept;

    ConnectParameters parameters_;
    ServerConnection connection_;
    std::optional<std::size_t> readers_;
    std::shared_ptr<OpenResults> openResults_ = std::make_shared<OpenResults>();
};

} // namespace ado::mariadb
