/*
 * Turns an SQLite result code, the engine's own text and the facts about the database into a
 * Failure: a kind for the program and a sentence for the user. errorMessage chooses by the primary
 * code and hands read-only and I/O failures to helpers that look further, at the extended code,
 * the intent and the errno. What the switch does not settle is told apart by the engine's text.
 * Nothing here asks the connection, so the caller must have gathered the facts for this failure
 * beforehand.
 */
#include "ErrorMessage.h"

#include <cerrno>
#include <cstring>
#include <sqlite3.h>

namespace ado::sqlite {
namespace {

// The name after `prefix` in the engine's message, e.g. "no such table: t" -> "t".
bool nameAfter(std::string_view message, std::string_view prefix, std::string_view& name)
{
    // substr stops at the message's end, so a message shorter than the prefix merely compares
    // unequal.
    if (message.substr(0, prefix.size()) != prefix)
        return false;
    // A view into `message`, usable only as long as that text lives.
    name = message.substr(prefix.size());
    return !name.empty();
}

// For display only: a quote inside `text` is not doubled, so the result is not fit for SQL.
std::string quoted(std::string_view text)
{
    return std::string("'").append(text).append("'");
}

// ": <reason>" for a reason that says more than nothing.
std::string reason(std::string_view text)
{
    return text.empty() ? std::string() : ": " + std::string(text);
}

// An errno of 0 means unknown and gives `fallback`; if that is empty too, the sentence gets no
// reason at all.
std::string systemReason(const DatabaseFacts& facts, std::string_view fallback)
{
    return reason(facts.systemError != 0 ? std::string_view(std::strerror(facts.systemError)) : fallback);
}

// EROFS belongs here because a read-only file system refuses a write whatever the permission bits
// say.
bool isPermissionError(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

// Reached in two ways: by the engine's rollback code, and by a read that was not permitted to
// delete a journal.
std::string unfinishedChangeMessage(const DatabaseFacts& facts)
{
    return "The database " + quoted(facts.file)
        + " holds an unfinished change of a program that stopped; it cannot be "
          "rolled back while the file or its folder "
        + quoted(facts.folder)
        + " cannot be written. Make both "
          "writable and open the database again, which rolls the change back.";
}

// SQLite needs to make a file beside the database and the folder refuses it.
std::string folderMessage(const DatabaseFacts& facts)
{
    const std::string database = "The database " + quoted(facts.file);
    if (facts.intent == Intent::Read)
        return database + " cannot be read: in WAL mode reading needs the file " + quoted(facts.file + "-shm")
            + ", and its folder " + quoted(facts.folder) + " cannot be written to make it.";
    return database + " cannot be changed: its folder " + quoted(facts.folder)
        + " cannot be written, and a change needs a journal file there.";
}

// Needs the extended code: a bare SQLITE_READONLY matches none of the first three tests. These
// come before `readOnly`, so that a file open read-only still gets the more exact cause.
std::string readOnlyMessage(int code, std::string_view engineMessage, const DatabaseFacts& facts)
{
    const std::string database = "The database " + quoted(facts.file);
    if (code == SQLITE_READONLY_ROLLBACK)
        return unfinishedChangeMessage(facts);
    if (code == SQLITE_READONLY_DBMOVED)
        return database + " was moved or replaced while it was open; it cannot be changed until it is opened again.";
    if (code == SQLITE_READONLY_DIRECTORY)
        return folderMessage(facts);
    if (facts.readOnly)
        return database + " is read-only; it cannot be changed.";
    // Writable itself, yet the engine refused: a file beside it (the WAL index) is what cannot be written.
    return database + (facts.intent == Intent::Read ? " cannot be read" : " cannot be changed") + reason(engineMessage);
}

Failure ioError(int code, const DatabaseFacts& facts)
{
    // A journal that cannot be deleted: rolling back an unfinished change, or ending our own, needs the folder.
    if (code == SQLITE_IOERR_DELETE && isPermissionError(facts.systemError))
        return {ErrorKind::ReadOnly,
                facts.intent == Intent::Read ? unfinishedChangeMessage(facts) : folderMessage(facts)};
    return {ErrorKind::Resources,
            "The database " + quoted(facts.file) + " could not be read or written"
                + systemReason(facts, "input/output error")};
}

} // namespace

Failure errorMessage(int code, std::string_view engineMessage, const DatabaseFacts& facts)
{
    using enum ErrorKind;
    const std::string database = "The database " + quoted(facts.file);
    // The low byte of an extended code is its primary code: SQLITE_READONLY_ROLLBACK is 776, and
    // 776 & 0xFF is 8, SQLITE_READONLY. The helpers still get the whole `code`.
    switch (code & 0xFF) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return {Locked, database + " is locked by another program."};
    case SQLITE_READONLY: return {ReadOnly, readOnlyMessage(code, engineMessage, facts)};
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT: return {Damaged, "The file " + quoted(facts.file) + " is not a database or is damaged."};
    case SQLITE_CANTOPEN: return {Unreachable, database + " cannot be opened" + systemReason(facts, {})};
    case SQLITE_PERM:
    case SQLITE_AUTH: return {LoginRefused, "Permission to use the database " + quoted(facts.file) + " was denied."};
    case SQLITE_IOERR: return ioError(code, facts);
    case SQLITE_FULL:
        return {Resources, "The disk that holds the database " + quoted(facts.file) + " is full; nothing was changed."};
    case SQLITE_CONSTRAINT: return {ChangeRefused, database + " refused the change" + reason(engineMessage)};
    case SQLITE_TOOBIG:
        return {Resources, "A value or statement is too large for the database " + quoted(facts.file) + "."};
    case SQLITE_NOMEM:
        return {Resources, "There was not enough memory to use the database " + quoted(facts.file) + "."};
    default: break;
    }
    // A missing table or column has no code of its own, only the general SQLITE_ERROR, so the
    // engine's wording decides. With no name after the prefix, the last return reports the text as
    // it came.
    std::string_view name;
    if (nameAfter(engineMessage, "no such table: ", name))
        return {NotFound, "Table " + quoted(name) + " not found in database " + quoted(facts.file) + "."};
    if (nameAfter(engineMessage, "no such column: ", name))
        return {NotFound, "Column " + quoted(name) + " not found in database " + quoted(facts.file) + "."};
    return {StatementWrong, database + " cannot run the statement" + reason(engineMessage)};
}

} // namespace ado::sqlite
