#pragma once
#include "Database.h"

#include "ado/Provider.h"

namespace ado::sqlite {

class Session final : public ProviderSession {
public:
    explicit Session(std::string path) : database_(std::move(path)) {}

    std::unique_ptr<ProviderCursor> openQuery(std::string_view sql) override;
    std::int64_t execute(std::string_view sql) override;

private:
    Database database_;
};

} // namespace ado::sqlite
