#include "Provider.h"

#include "OleException.h"

#include "core/AsciiCase.h"

namespace ado {

void ProviderRegistry::add(std::string name, Factory factory)
{
    for (Entry& entry : entries_)
        if (core::sameTextAscii(entry.name, name)) {
            entry.factory = std::move(factory);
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
