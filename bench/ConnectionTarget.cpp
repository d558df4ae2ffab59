/*
 * Turns a connection string into a database the bench can name and scan. connectionTarget parses
 * the text, takes the password out of what is displayed and settles on a short name. scanFor takes
 * that result and picks the scan by its Provider setting, compared without regard to ASCII case.
 */
#include "ConnectionTarget.h"

#include "BenchError.h"
#include "DatabaseCheck.h"
#include "MariaScan.h"
#include "OdbcScan.h"
#include "ServerScan.h"

#include "ado/HiddenTexts.h"
#include "ado/OleException.h"
#include "ado/odbc/DriverSettings.h"
#include "core/AsciiCase.h"

#include <filesystem>

namespace bench {

ConnectionTarget connectionTarget(const std::string& connectionString)
{
    ConnectionTarget target;
    try {
        target.settings = ado::ConnectionString::parse(connectionString);
    } catch (const ado::EOleException& error) {
        throw BenchError(std::string("the connection string is not one of Key=Value settings separated by ';' (")
                         + error.what() + ")");
    }
    target.shown = target.settings.withoutPassword().text();
    const std::string source = target.settings.value("Data Source").value_or("");
    const std::string catalog = target.settings.value("Initial Catalog").value_or("");
    // With Data Source=db1 and Initial Catalog=shop the name is db1/shop, and without a catalog it
    // is db1 alone. The provider cases below may replace it.
    target.name = catalog.empty() ? source : source + "/" + catalog;
    // An ODBC database by the name its provider's messages give it.
    const std::string provider = target.settings.value("Provider").value_or("");
    if (core::sameTextAscii(provider, "ODBC"))
        target.name = ado::odbc::databaseLabel(target.settings);
    if (core::sameTextAscii(provider, "MariaDB") || core::sameTextAscii(provider, "MySQL")) {
        try {
            // If this throws, the assignment has not happened and the name built above stands.
            target.name = ado::mariadb::ConnectParameters(target.settings).database();
        } catch (const ado::EOleException&) { // the provider reports the bad setting when it opens
        }
    }
    // Reached when no setting gave a name; the text without its password then serves.
    if (target.name.empty())
        target.name = target.shown;
    // Kept last so that the name passes through the hiding whichever branch chose it.
    target.name = ado::HiddenTexts(target.settings).hide(target.name);
    return target;
}

std::unique_ptr<ItemScan> scanFor(const ConnectionTarget& target)
{
    const std::string provider = target.settings.value("Provider").value_or("");
    if (core::sameTextAscii(provider, "PostgreSQL"))
        return std::make_unique<ServerScan>(target.settings);
    if (core::sameTextAscii(provider, "ODBC"))
        return std::make_unique<OdbcScan>(target.settings);
    if (core::sameTextAscii(provider, "MariaDB") || core::sameTextAscii(provider, "MySQL"))
        return std::make_unique<MariaScan>(target.settings);
    if (core::sameTextAscii(provider, "Microsoft.Jet.OLEDB.4.0")) {
        // The file's name is in every message about it, as it is in the provider's.
        if (target.settings.isHidden("Data Source"))
            throw BenchError(ado::ConnectionString::kHiddenSettingMessage);
        const std::string source = target.settings.value("Data Source").value_or("");
        if (source.empty())
            throw BenchError("the connection string names no database file (Data Source)");
        // Runs before the FileScan is made, so a folder or a pipe is refused before SQLite is
        // asked to open it. The scan gets an absolute path, which still names the same file if the
        // current folder changes, and the path as given for its messages.
        checkDatabaseFile(source);
        return std::make_unique<FileScan>(std::filesystem::absolute(source), source);
    }
    // A hidden provider is described, not quoted, which keeps its text out of the message.
    const std::string named = target.settings.isHidden("Provider") ? "a provider given after the password"
                                                                    : "the provider '" + provider + "'";
    throw BenchError("no scan to measure against for " + named
                     + ": the bench knows PostgreSQL, ODBC, MariaDB, MySQL and Microsoft.Jet.OLEDB.4.0");
}

} // namespace bench
