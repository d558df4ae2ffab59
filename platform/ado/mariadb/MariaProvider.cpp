/*
 * Opens a session from the connection string's parameters and its setting for the reader count.
 */
#include "MariaProvider.h"

#include "Session.h"

#include "ado/ReaderCount.h"

namespace ado::mariadb {

std::unique_ptr<ProviderSession> MariaProvider::open(const ConnectionString& settings)
{
    return std::make_unique<Session>(ConnectParameters(settings), readersSetting(settings));
}

} // namespace ado::mariadb
