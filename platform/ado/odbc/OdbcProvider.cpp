/*
 * Starts each session from the driver settings made from its connection string.
 */
#include "OdbcProvider.h"

#include "Session.h"

namespace ado::odbc {

std::unique_ptr<ProviderSession> OdbcProvider::open(const ConnectionString& settings)
{
    return std::make_unique<Session>(driverSettings(settings));
}

} // namespace ado::odbc
