/*
 * Builds the busy timeout entry for the SQLite3 ODBC driver's connection string, yielding to a
 * Timeout that the string or its data source already sets.
 */
#include "LockWaitSetting.h"

#include "DriverFile.h"

namespace ado::odbc {

bool LockWaitSetting::isSqliteDriver(std::string_view file)
{
    return isLibrary(file, "libsqlite3odbc");
}

std::string LockWaitSetting::of(const ConnectionString& settings)
{
    if (settings.value(kKey) || !isSqliteDriver(driverFileOf(settings))
        || !dataSourceSetting(dataSourceOf(settings), kKey).empty())
        return {};
    return std::string(kKey) + "=" + std::to_string(kStatementWait.count() / 2);
}

} // namespace ado::odbc
