#pragma once
// A server stopped in the middle of a statement: the statement sleeps at one
// item, and a helper thread stops the server as soon as it sleeps there.
#include "PostgresServer.h"
#include "ServerDatabase.h"

#include <future>
#include <string>

namespace pgtest {

// Makes bas_item_master a view over the table "items" that sleeps at the item `itemNo`.
void pauseQueriesAt(DirectConnection& connection, const std::string& itemNo);
// Makes every update of bas_item_master sleep at the item `itemNo`.
void pauseUpdatesAt(DirectConnection& connection, const std::string& itemNo);
// Ends the sleeping (for the server started again).
void endPauses(DirectConnection& connection);

// Stops `server` with `pg_ctl stop -m immediate` once a statement on `database` sleeps; get() waits for that.
std::future<void> stopWhenPaused(PrivateServer& server, const std::string& database);

} // namespace pgtest
