#include "Provider.h"
#include "mariadb/MariaProvider.h"
#include "odbc/OdbcProvider.h"
#include "postgres/PostgresProvider.h"
#include "sqlite/SqliteProvider.h"

namespace ado {

// Above the providers, so that the data-access core and each provider link
// without the others' client libraries.
ProviderRegistry& ProviderRegistry::builtIn()
{
    static ProviderRegistry registry = [] {
        ProviderRegistry r;
        // The provider name that connection strings give; its databases are SQLite files.
        r.add("Microsoft.Jet.OLEDB.4.0", [] { return std::make_unique<sqlite::SqliteProvider>(); });
        r.add("PostgreSQL", [] { return std::make_unique<postgres::PostgresProvider>(); });
        r.add("ODBC", [] { return std::make_unique<odbc::OdbcProvider>(); });
        // MySQL speaks the same protocol, and the same library reaches it.
        r.add("MariaDB", [] { return std::make_unique<mariadb::MariaProvider>(); });
        r.add("MySQL", [] { return std::make_unique<mariadb::MariaProvider>(); });
        return r;
    }();
    return registry;
}

} // namespace ado
