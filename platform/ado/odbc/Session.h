#pragma once
#include "DriverConnection.h"

#include "ado/Provider.h"

namespace ado::odbc {

class Session final : public ProviderSession {
public:
    explicit Session(DriverSettings settings) : connection_(std::move(settings)) {}

    // Described before it runs, so that a statement that returns no rows is refused unrun.
    // A text the driver cannot describe counts as one without rows (MariaDB's driver
    // describes only the statements whose kind it knows, not a misspelt one).
    std::unique_ptr<ProviderCursor> openQuery(std::string_view sql) override;
    // Runs in a transaction of its own (autocommit off, committed at the end, rolled
    // back on any failure), so that a failure changes no row. A statement that the
    // server carried out only with a warning that it cut or changed a value (as
    // MySQL does outside strict mode) counts as failed, and so does a text of more
    // than one statement.
    std::int64_t execute(std::string_view sql) override;

private:
    DriverConnection connection_;
};

} // namespace ado::odbc
