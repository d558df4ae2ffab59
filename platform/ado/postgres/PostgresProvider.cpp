/*
 * Turns a connection string into an open session; bad settings throw before the Session is built.
 */
#include "PostgresProvider.h"

#include "Session.h"

#include "ado/ReaderCount.h"

namespace ado::postgres {

std::unique_ptr<ProviderSession> PostgresProvider::open(const ConnectionString& settings)
{
    return std::make_unique<Session>(ConnectParameters(settings), readersSetting(settings));
}

} // namespace ado::postgres
