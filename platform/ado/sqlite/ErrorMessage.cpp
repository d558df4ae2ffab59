#include "ErrorMessage.h"

#include <cstring>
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

std::string quoted(std::string_view text) { return std::string("'").append(text).append("'"); }

// ": <reason>" for a reason that says more than nothing.
std::string reason(std::string_view text) { return text.empty() ? std::string() : ": " + std::string(text); }

std::string systemReason(const DatabaseFacts& facts, std::string_view fallback)
{
    return reason(facts.systemError != 0 ? std::string_view(std::strerror(facts.systemError)) : fallback);
}

std::string readOnlyMessage(int code, const DatabaseFacts& facts)
{
    const std::string database = "The database " + quoted(facts.file);
    if (code == SQLITE_READONLY_ROLLBACK)
        return database + " holds an unfinished change of a program that stopped; it cannot be rolled back while the "
               "file or its folder " + quoted(facts.folder) + " cannot be written. Make both writable and open the "
               "database again, which rolls the change back.";
    if (code == SQLITE_READONLY_DBMOVED)
        return database + " was moved or replaced while it was open; it cannot be changed until it is opened again.";
    if (code == SQLITE_READONLY_DIRECTORY || facts.readOnly == ReadOnlyReason::Folder)
        return database + " cannot be changed: its folder " + quoted(facts.folder)
               + " cannot be written, and a change needs a journal file there.";
    return database + " is read-only; it cannot be changed.";
}

} // namespace

std::string errorMessage(int code, std::string_view engineMessage, const DatabaseFacts& facts)
{
    const std::string database = "The database " + quoted(facts.file);
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return database + " is locked by another program.";
    case SQLITE_READONLY: return readOnlyMessage(code, facts);
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return "The file " + quoted(facts.file) + " is not a database or is damaged.";
    case SQLITE_CANTOPEN: return database + " cannot be opened" + systemReason(facts, {});
    case SQLITE_PERM:
    case SQLITE_AUTH: return "Permission to use the database " + quoted(facts.file) + " was denied.";
    case SQLITE_IOERR:
        return database + " could not be read or written" + systemReason(facts, "input/output error");
    case SQLITE_FULL: return "The disk that holds the database " + quoted(facts.file) + " is full; nothing was changed.";
    case SQLITE_CONSTRAINT: return database + " refused the change" + reason(engineMessage);
    case SQLITE_TOOBIG: return "A value or statement is too large for the database " + quoted(facts.file) + ".";
    case SQLITE_NOMEM: return "There was not enough memory to use the database " + quoted(facts.file) + ".";
    default: break;
    }
    std::string_view name;
    if (nameAfter(engineMessage, "no such table: ", name))
        return "Table " + quoted(name) + " not found in database " + quoted(facts.file) + ".";
    if (nameAfter(engineMessage, "no such column: ", name))
        return "Column " + quoted(name) + " not found in database " + quoted(facts.file) + ".";
    return database + " cannot run the statement" + reason(engineMessage);
}

} // namespace ado::sqlite
