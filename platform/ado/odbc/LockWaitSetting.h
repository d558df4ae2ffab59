#pragma once
#include "ado/ConnectionString.h"

#include <chrono>
#include <string>
#include <string_view>

namespace ado::odbc {

// The SQLite3 ODBC driver opens the database file itself, and it waits for another
// program's lock on it as long as its busy timeout says (its setting Timeout=, in
// milliseconds), without end when none is set. A statement that a lock stopped it
// runs once more, waiting as long again; so a statement waits for a lock as long as
// the other providers wait for one, 1.5 s, with half of that.
struct LockWaitSetting {
    static constexpr std::chrono::milliseconds kStatementWait{1500};
    static constexpr std::string_view kKey = "Timeout";

    // "Timeout=750" for the SQLite3 driver when neither the connection string nor
    // its data source sets a timeout of its own; empty for any other driver.
    static std::string of(const ConnectionString& settings);
    // Whether `file` (a path or a name, as odbcinst.ini gives it) is the SQLite3 driver.
    static bool isSqliteDriver(std::string_view file);
};

} // namespace ado::odbc
