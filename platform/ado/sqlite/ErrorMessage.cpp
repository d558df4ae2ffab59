#include "ErrorMessage.h"

#include <sqlite3.h>

namespace ado::sqlite {
namespace {

// The name after `prefix` in the engine's message, e.g. "no such table: t" -> "t".
bool nameAfter(std::string_view message, std::string_view prefix, std::string_view& name)
{
    if (message.substr(0, prefix.size()) != prefix)
        return false;
    name = message.substr(prefix.size());
    return !name.empty();
}

} // namespace

std::string errorMessage(int code, std::string_view engineMessage, const std::string& file)
{
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return "The database '" + file + "' is locked by another program.";
    case SQLITE_READONLY:
        return "The database '" + file + "' is read-only; it cannot be changed.";
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return "The file '" + file + "' is not a database or is damaged.";
    default:
        break;
    }
    std::string_view name;
    if (nameAfter(engineMessage, "no such table: ", name))
        return "Table '" + std::string(name) + "' not found in database '" + file + "'.";
    if (nameAfter(engineMessage, "no such column: ", name))
        return "Column '" + std::string(name) + "' not found in database '" + file + "'.";
    return std::string(engineMessage) + " (database '" + file + "')";
}

} // namespace ado::sqlite
