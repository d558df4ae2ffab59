#pragma once
#include "ErrorMessage.h"

#include "ado/ConnectionString.h"
#include "ado/HiddenTexts.h"
#include "ado/NetworkTimeouts.h"
#include "ado/SealedText.h"

#include <string>

namespace ado::odbc {

// What the provider takes from an ODBC connection string
// ("Provider=ODBC;DSN=NAME;..." or "Provider=ODBC;Driver={NAME};Server=...;...").
struct DriverSettings {
    // Every setting but Provider, Persist Security Info and the two timeouts, for
    // SQLDriverConnect: in the order given, a braced value as written, and any
    // other value that needs them put in braces. Sealed, as it holds the password.
    SealedText driverText;
    // The database as messages name it, the user, DSN and driver, each without what
    // `hidden` keeps out of sight.
    ErrorContext context;
    NetworkTimeouts timeouts;
    HiddenTexts hidden; // the password and what follows it, kept out of every message
};

// Throws EOleException for a timeout that is not a whole number of seconds.
DriverSettings driverSettings(const ConnectionString& settings);

// How messages name the database: "server:port/database", else its socket, data
// source or driver with the database.
std::string databaseLabel(const ConnectionString& settings);


} // namespace ado::odbc
