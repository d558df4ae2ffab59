/*
 * Builds the connection string entries that make PostgreSQL's driver fetch in blocks, adding
 * nothing when the string or its data source already sets UseDeclareFetch.
 */
#include "StreamingSetting.h"

#include "DriverFile.h"

namespace ado::odbc {
namespace {

bool setByEither(const ConnectionString& settings, std::string_view key)
{
    return settings.value(key).has_value() || !dataSourceSetting(dataSourceOf(settings), key).empty();
}

} // namespace

bool StreamingSetting::isPostgresDriver(std::string_view file)
{
    return isLibrary(file, "psqlodbc");
}

std::string StreamingSetting::of(const ConnectionString& settings)
{
    if (!isPostgresDriver(driverFileOf(settings)) || setByEither(settings, kKey))
        return {};
    std::string text(kKey);
    text += "=1";
    // A data source that sets only Fetch=500 keeps it, and the result is just UseDeclareFetch=1.
    if (!setByEither(settings, kBlockKey))
        text.append(";").append(kBlockKey).append("=").append(std::to_string(kBlockRows));
    return text;
}

} // namespace ado::odbc
