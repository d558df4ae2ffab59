/*
 * Turns a connection string into checked settings, and settings into an open PostgreSQL
 * connection. Callers go through serverSettings first, and errors of the ado layer leave here as
 * GenDbError, the one type the generator's callers need to handle.
 */
#include "ServerLogin.h"

#include "GenDbError.h"

#include "ado/OleException.h"
#include "core/AsciiCase.h"

namespace gendb {

ado::ConnectionString serverSettings(const std::string& connectionString)
{
    ado::ConnectionString settings;
    try {
        settings = ado::ConnectionString::parse(connectionString);
    } catch (const ado::EOleException& error) {
        throw GenDbError(std::string("the connection string is not one of Key=Value settings separated by ';' (")
                         + error.what() + ")");
    }
    // A missing provider becomes an empty text, which matches no name and is refused below.
    const std::string provider = settings.value("Provider").value_or("");
    if (!core::sameTextAscii(provider, "PostgreSQL") && !namesOdbc(settings))
        throw GenDbError("the connection string must name Provider=PostgreSQL or Provider=ODBC, not "
                         + (settings.isHidden("Provider") ? std::string("one given after the password")
                            : provider.empty()              ? std::string("no provider")
                                                            : "'" + provider + "'"));
    return settings;
}

// ASCII case is ignored, so "odbc" counts too.
bool namesOdbc(const ado::ConnectionString& settings)
{
    return core::sameTextAscii(settings.value("Provider").value_or(""), "ODBC");
}

std::string shownConnectionString(const ado::ConnectionString& settings)
{
    return settings.withoutPassword().text();
}

std::unique_ptr<ado::postgres::ServerConnection> connectToServer(const ado::ConnectionString& settings)
{
    // Reading the parameters and connecting both happen inside the try, so either failure is
    // converted.
    try {
        return std::make_unique<ado::postgres::ServerConnection>(ado::postgres::ConnectParameters(settings));
    } catch (const ado::EOleException& error) {
        throw GenDbError(error.what());
    }
}

} // namespace gendb
