#pragma once
#include "ado/OleException.h"
#include "ado/ServerMessages.h"

#include <string>
#include <string_view>

namespace ado::mariadb {

// What the provider asked of the server when it refused.
enum class Request { Connect, Query, Change };

// A failure as the library reports it: the server's or the library's error
// number, the SQLSTATE and the message.
struct ServerError {
    unsigned int number = 0;
    std::string_view state;
    std::string_view message;
};

// The user's message for `error` of `request`, naming the database `database`
// ("host:port/name"), and its kind; `user` is the account that logged in or tried to.
Failure errorMessage(Request request, const ServerError& error, const std::string& database, std::string_view user);

// "The database '...' refused the change: <reason>.", for a change the data refused,
// `reason` as the server gives it.
std::string refusedChangeMessage(const std::string& database, std::string_view reason);

// True for the error numbers of a connection that broke or that the server ended.
bool endsConnection(unsigned int number);

} // namespace ado::mariadb
