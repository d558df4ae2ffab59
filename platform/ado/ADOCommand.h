#pragma once
#include "ADOConnection.h"
#include "ConnectionClient.h"

#include "core/Component.h"

#include <cstdint>
#include <string>

namespace ado {

// Runs one SQL statement that returns no rows over a connection.
class TADOCommand : public core::TComponent, public ConnectionClient {
public:
    explicit TADOCommand(core::TComponent* owner = nullptr) : core::TComponent(owner) {}

    void SetCommandText(std::string text) { commandText_ = std::move(text); }

    // Runs the text once, synchronously and without parameters, opening the
    // connection if needed. A statement that fails changes no row. Returns the
    // number of rows changed.
    std::int64_t Execute();

private:
    std::string commandText_;
};

} // namespace ado
