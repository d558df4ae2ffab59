#pragma once
#include "core/Exception.h"

#include <string>
#include <string_view>

namespace ado {

// What went wrong, the same for every provider, so that a caller can tell the
// cases apart without reading the message.
enum class ErrorKind {
    Other, // none of the kinds below
    Setting, // the connection string or one of its settings is wrong
    NotFound, // the database, a table or a column is not there
    Unreachable, // no server answers, or the file cannot be opened
    LoginRefused, // the login, the password or a permission was refused
    Locked, // another program or session holds what the statement needs
    ReadOnly, // the database cannot be changed
    Damaged, // not a database, or damaged
    ConnectionLost, // an open connection ended, broke or went silent
    ChangeRefused, // the data refused a change: a constraint, a value that does not fit
    StatementWrong, // the statement cannot run as written
    ValueWrong, // a value that does not convert to its column's kind
    NoRow, // no current row, or a column the row does not have
    Resources, // a full disk, too little memory, an input/output error, too many connections
};

// The kind's name, for messages of tests and tools.
std::string_view errorKindName(ErrorKind kind);

// A provider's verdict on a failure: its message for the user and its kind.
struct Failure {
    ErrorKind kind = ErrorKind::Other;
    std::string message;
};

// The engine's own account of a failure, kept apart: its result or error number
// (an SQLite result code, a driver's native error; 0 when it gives none) and the
// SQLSTATE, where the engine has one.
struct EngineCode {
    EngineCode() = default;
    EngineCode(int native, std::string_view sqlState = {}) : native(native), sqlState(sqlState) {}

    int native = 0;
    std::string sqlState;
};

// An error reported by the data-access layer or the database engine behind it.
// what() is the message for the user; kind() what went wrong; code() and
// sqlState() the engine's own code; sql() the statement that failed, if any.
class EOleException : public core::Exception {
public:
    EOleException(ErrorKind kind, const std::string& message, std::string sql = {}, EngineCode engine = {})
        : core::Exception(message), kind_(kind), engine_(std::move(engine)), sql_(std::move(sql))
    {
    }
    explicit EOleException(Failure failure, std::string sql = {}, EngineCode engine = {})
        : EOleException(failure.kind, failure.message, std::move(sql), std::move(engine))
    {
    }

    ErrorKind kind() const { return kind_; }
    int code() const { return engine_.native; }
    const std::string& sqlState() const { return engine_.sqlState; }
    const std::string& sql() const { return sql_; }

private:
    ErrorKind kind_;
    EngineCode engine_;
    std::string sql_;
};

} // namespace ado
