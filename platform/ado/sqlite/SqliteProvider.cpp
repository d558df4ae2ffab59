#include "SqliteProvider.h"

#include "Session.h"

#include "ado/OleException.h"
#include "ado/ReaderCount.h"

#include <filesystem>

namespace ado::sqlite {

std::unique_ptr<ProviderSession> SqliteProvider::open(const ConnectionString& settings)
{
    const std::optional<std::size_t> readers = readersSetting(settings);
    // Every message of the file names it, so it cannot be given where nothing is shown.
    if (settings.isHidden("Data Source"))
        throw EOleException(ErrorKind::Setting, ConnectionString::kHiddenSettingMessage);
    const std::string source = settings.value("Data Source").value_or("");
    if (source.empty())
        throw EOleException(ErrorKind::Setting, "The connection string names no database file (Data Source).");
    // Made absolute so that the name always means a file (never SQLite's in-memory or temporary
    // database) and errors show where it was looked for. ".." is left to the file system.
    std::error_code error;
    const std::filesystem::path path = std::filesystem::absolute(source, error);
    if (error)
        throw EOleException(ErrorKind::NotFound, "Could not find file '" + source + "'.");
    return std::make_unique<Session>(path.string(), readers);
}

} // namespace ado::sqlite
