#pragma once
// A MariaDB server stopped or frozen in the middle of a statement: the statement
// sleeps at one item, and a helper thread acts on the server as soon as it sleeps there.
#include "MariaServer.h"
#include "OdbcDatabase.h"

#include <functional>
#include <future>
#include <string>

namespace odbctest {

// Makes bas_item_master a view over the table "items" that sleeps `seconds` at the item `itemNo`.
void pauseQueriesAt(OdbcDatabase& database, const std::string& itemNo, int seconds = 60);
// Makes every update of bas_item_master sleep `seconds` at the item `itemNo`.
void pauseUpdatesAt(OdbcDatabase& database, const std::string& itemNo, int seconds = 60);
// Ends the sleeping for statements to come (for a server started again).
void endPauses(OdbcDatabase& database);
// Ends the sessions of `database` that still sleep, such as one whose client is gone.
void endSleepingSessions(const MariaServer& server, const std::string& database);

// Calls `act` (stop or freeze the server) once a statement on `database` sleeps; get() waits for that.
std::future<void> whenPaused(const MariaServer& server, const std::string& database, std::function<void()> act);

} // namespace odbctest
