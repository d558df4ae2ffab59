#pragma once
#include "core/Exception.h"

#include <string>

namespace ado {

// An error reported by the data-access layer or the database engine behind it.
// what() is the message for the user; code() is the engine's result code (0 when
// the layer itself found the fault) and sql() the statement that failed, if any.
class EOleException : public core::Exception {
public:
    explicit EOleException(const std::string& message, int code = 0, std::string sql = {})
        : core::Exception(message), code_(code), sql_(std::move(sql))
    {
    }

    int code() const { return code_; }
    const std::string& sql() const { return sql_; }

private:
    int code_;
    std::string sql_;
};

} // namespace ado
