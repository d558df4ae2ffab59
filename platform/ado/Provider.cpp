/*
 * Maps provider names to engines, with a table filled once, when builtIn() first runs, holding
 * factories and no engine yet. find() ignores ASCII letter case, runs the factory on the first
 * lookup and hands out the same object afterwards. add() under a name already present replaces
 * that entry in place.
 */
#include "Provider.h"

#include "OleException.h"
#include "odbc/OdbcProvider.h"
#include "postgres/PostgresProvider.h"
#include "sqlite/SqliteProvider.h"

#include "core/AsciiCase.h"

namespace ado {

ProviderRegistry& ProviderRegistry::builtIn()
{
    static ProviderRegistry registry = [] {
        ProviderRegistry r;
        // The provider name that connection strings give; its databases are SQLite files.
        r.add("Microsoft.Jet.OLEDB.4.0", [] { return std::make_unique<sqlite::SqliteProvider>(); });
        r.add("PostgreSQL", [] { return std::make_unique<postgres::PostgresProvider>(); });
        r.add("ODBC", [] { return std::make_unique<odbc::OdbcProvider>(); });
        return r;
    }();
    return registry;
}

void ProviderRegistry::add(std::string name, Factory factory)
{
    for (Entry& entry : entries_)
        if (core::sameTextAscii(entry.name, name)) {
            entry.factory = std::move(factory);
            // Drops the object the old factory made, so that the next find() uses the new one;
            // references handed out earlier dangle from here on.
            entry.instance.reset();
            return;
        }
    entries_.push_back(Entry{std::move(name), std::move(factory), nullptr});
}

Provider& ProviderRegistry::find(std::string_view name)
{
    for (Entry& entry : entries_)
        if (core::sameTextAscii(entry.name, name)) {
            if (!entry.instance)
                entry.instance = entry.factory();
            return *entry.instance;
        }
    throw EOleException(ErrorKind::Setting, "Provider cannot be found. It may not be properly installed.");
}

} // namespace ado
