// Each SQLite failure becomes its own sentence naming the database; what decides
// between the sentences (the extended code, the intent, the file's mode, the
// system's error) is each tried on both sides.
#include "CaseName.h"

#include "ado/sqlite/ErrorMessage.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <sqlite3.h>

namespace {

using ado::sqlite::DatabaseFacts;
using ado::sqlite::Intent;

// One call of errorMessage: the fields up to systemError go in, the last two must come out.
struct MessageCase {
    const char* name;
    // Often an extended code, whose low byte is the primary one: SQLITE_LOCKED_SHAREDCACHE is 262,
    // and 262 & 255 is 6, SQLITE_LOCKED. Several cases differ only in the extended part.
    int code;
    // May be empty, and then the sentence must end without a dangling colon. For a missing table
    // or column the name is taken out of this text: "no such table: items" becomes Table 'items'
    // not found.
    const char* engineMessage;
    // Chooses between sentences for the same code. SQLITE_READONLY_DIRECTORY while reading is
    // about the shm file of WAL mode, while changing it is about the journal.
    Intent intent;
    // Whether the file itself is read-only. With plain SQLITE_READONLY, true gives "is read-only";
    // false must not blame the file, so the engine's own text follows instead.
    bool readOnly;
    // An errno value, or 0 when the system gave no reason.
    int systemError;
    std::string expected; // with F for the file and D for its folder
    // Checked apart from the sentence, as one kind covers many: ReadOnly goes with a refused
    // rollback, a moved file and a folder closed to writes.
    ado::ErrorKind kind;
};

// Replaces every capital F and D, so 'F-shm' becomes '/d/db1.mdb-shm'. An expected sentence must
// therefore not use these two capitals for anything else. Going character by character means that
// text already filled in is not searched again.
std::string filledIn(const std::string& pattern)
{
    std::string out;
    for (const char c : pattern)
        out += c == 'F' ? std::string("/d/db1.mdb") : c == 'D' ? std::string("/d") : std::string(1, c);
    return out;
}

class SqliteErrorMessage : public ::testing::TestWithParam<MessageCase> {};

TEST_P(SqliteErrorMessage, NamesTheDatabaseAndWhatHappened)
{
    const MessageCase& c = GetParam();
    // The paths are only names here; the test makes no file, and the facts that a real failure
    // would bring are set by hand.
    const DatabaseFacts facts{.file = "/d/db1.mdb",
                              .folder = "/d",
                              .readOnly = c.readOnly,
                              .intent = c.intent,
                              .systemError = c.systemError};
    const ado::Failure failure = ado::sqlite::errorMessage(c.code, c.engineMessage, facts);
    EXPECT_EQ(failure.message, filledIn(c.expected));
    EXPECT_EQ(failure.kind, c.kind);
}

const auto R = Intent::Read;
const auto W = Intent::Change;
// Expected from two codes: a rollback refused outright, and a journal that could not be deleted
// while reading.
const std::string kUnfinished = "The database 'F' holds an unfinished change of a program that stopped; it cannot be "
                                "rolled back while the file or its folder 'D' cannot be written. Make both writable "
                                "and open the database again, which rolls the change back.";
// Expected whether SQLite names the folder itself or only fails to delete the journal during a
// change.
const std::string kNoJournal
    = "The database 'F' cannot be changed: its folder 'D' cannot be written, and a change needs a journal file there.";

// Neighbouring cases differ in one input where they can. A failed delete of the journal counts as
// a permission matter with EACCES or EROFS, but as an I/O error with EIO; a failed write stays an
// I/O error even with EACCES. The system's wording, "Input/output error", has a capital, the text
// used for errno 0 has none. "no such table: " counts only at the start of the engine's message
// and with a name after it; otherwise the general sentence repeats the message whole.
INSTANTIATE_TEST_SUITE_P(
    Codes, SqliteErrorMessage,
    ::testing::Values(
        MessageCase{"busy", SQLITE_BUSY, "", W, false, 0, "The database 'F' is locked by another program.", ado::ErrorKind::Locked},
        MessageCase{"locked", SQLITE_LOCKED_SHAREDCACHE, "", R, false, 0, "The database 'F' is locked by another program.", ado::ErrorKind::Locked},
        MessageCase{"rollback refused", SQLITE_READONLY_ROLLBACK, "", R, true, 0, kUnfinished, ado::ErrorKind::ReadOnly},
        MessageCase{"moved", SQLITE_READONLY_DBMOVED, "", W, false, 0,
                    "The database 'F' was moved or replaced while it was open; it cannot be changed until it is "
                    "opened again.", ado::ErrorKind::ReadOnly},
        MessageCase{"folder refuses the shm", SQLITE_READONLY_DIRECTORY, "", R, false, 0,
                    "The database 'F' cannot be read: in WAL mode reading needs the file 'F-shm', and its folder 'D' "
                    "cannot be written to make it.", ado::ErrorKind::ReadOnly},
        MessageCase{"folder refuses the journal", SQLITE_READONLY_DIRECTORY, "", W, false, 0, kNoJournal, ado::ErrorKind::ReadOnly},
        MessageCase{"read-only file", SQLITE_READONLY, "attempt to write a readonly database", W, true, 0,
                    "The database 'F' is read-only; it cannot be changed.", ado::ErrorKind::ReadOnly},
        MessageCase{"shm not writable, reading", SQLITE_READONLY, "attempt to write a readonly database", R, false,
                    0, "The database 'F' cannot be read: attempt to write a readonly database", ado::ErrorKind::ReadOnly},
        MessageCase{"shm not writable, changing", SQLITE_READONLY_CANTINIT, "", W, false, 0,
                    "The database 'F' cannot be changed", ado::ErrorKind::ReadOnly},
        MessageCase{"not a database", SQLITE_NOTADB, "", R, false, 0, "The file 'F' is not a database or is damaged.", ado::ErrorKind::Damaged},
        MessageCase{"damaged", SQLITE_CORRUPT_INDEX, "", R, false, 0, "The file 'F' is not a database or is damaged.", ado::ErrorKind::Damaged},
        MessageCase{"cannot open, known why", SQLITE_CANTOPEN, "unable to open database file", R, false, EACCES,
                    "The database 'F' cannot be opened: Permission denied", ado::ErrorKind::Unreachable},
        MessageCase{"cannot open, unknown why", SQLITE_CANTOPEN, "unable to open database file", R, false, 0,
                    "The database 'F' cannot be opened", ado::ErrorKind::Unreachable},
        MessageCase{"permission", SQLITE_PERM, "", R, false, 0, "Permission to use the database 'F' was denied.", ado::ErrorKind::LoginRefused},
        MessageCase{"authorisation", SQLITE_AUTH, "", W, false, 0, "Permission to use the database 'F' was denied.", ado::ErrorKind::LoginRefused},
        MessageCase{"journal kept, reading", SQLITE_IOERR_DELETE, "", R, false, EACCES, kUnfinished, ado::ErrorKind::ReadOnly},
        MessageCase{"journal kept, changing", SQLITE_IOERR_DELETE, "", W, false, EROFS, kNoJournal, ado::ErrorKind::ReadOnly},
        MessageCase{"journal kept, not permission", SQLITE_IOERR_DELETE, "", W, false, EIO,
                    "The database 'F' could not be read or written: Input/output error", ado::ErrorKind::Resources},
        MessageCase{"write refused, not of the journal", SQLITE_IOERR_WRITE, "", W, false, EACCES,
                    "The database 'F' could not be read or written: Permission denied", ado::ErrorKind::Resources},
        MessageCase{"read error, unknown why", SQLITE_IOERR_READ, "", R, false, 0,
                    "The database 'F' could not be read or written: input/output error", ado::ErrorKind::Resources},
        MessageCase{"write error, known why", SQLITE_IOERR_WRITE, "", W, false, ENOSPC,
                    "The database 'F' could not be read or written: No space left on device", ado::ErrorKind::Resources},
        MessageCase{"full", SQLITE_FULL, "", W, false, 0,
                    "The disk that holds the database 'F' is full; nothing was changed.", ado::ErrorKind::Resources},
        MessageCase{"constraint", SQLITE_CONSTRAINT_UNIQUE, "UNIQUE constraint failed: t.a", W, false, 0,
                    "The database 'F' refused the change: UNIQUE constraint failed: t.a", ado::ErrorKind::ChangeRefused},
        MessageCase{"constraint without a text", SQLITE_CONSTRAINT, "", W, false, 0,
                    "The database 'F' refused the change", ado::ErrorKind::ChangeRefused},
        MessageCase{"too big", SQLITE_TOOBIG, "", W, false, 0, "A value or statement is too large for the database 'F'.", ado::ErrorKind::Resources},
        MessageCase{"no memory", SQLITE_NOMEM, "", R, false, 0,
                    "There was not enough memory to use the database 'F'.", ado::ErrorKind::Resources},
        MessageCase{"no such table", SQLITE_ERROR, "no such table: items", R, false, 0,
                    "Table 'items' not found in database 'F'.", ado::ErrorKind::NotFound},
        MessageCase{"no such column", SQLITE_ERROR, "no such column: qty", R, false, 0,
                    "Column 'qty' not found in database 'F'.", ado::ErrorKind::NotFound},
        MessageCase{"no such table without a name", SQLITE_ERROR, "no such table: ", R, false, 0,
                    "The database 'F' cannot run the statement: no such table: ", ado::ErrorKind::StatementWrong},
        MessageCase{"table named like the prefix", SQLITE_ERROR, "a no such table: x", R, false, 0,
                    "The database 'F' cannot run the statement: a no such table: x", ado::ErrorKind::StatementWrong},
        MessageCase{"syntax", SQLITE_ERROR, "near \"int\": syntax error", W, false, 0,
                    "The database 'F' cannot run the statement: near \"int\": syntax error", ado::ErrorKind::StatementWrong},
        MessageCase{"nothing said", SQLITE_ERROR, "", R, false, 0, "The database 'F' cannot run the statement", ado::ErrorKind::StatementWrong}),
    [](const ::testing::TestParamInfo<MessageCase>& info) {
        // The case names hold spaces and commas, which googletest does not accept in a test's
        // name, so they are not passed on as they stand.
        return testsupport::caseName(info.index, info.param.name);
    });

} // namespace
