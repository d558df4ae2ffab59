#include "ReadSnapshot.h"

#include "ado/OleException.h"
#include "core/AsciiCase.h"

#include <string>

namespace ado::sqlite {
namespace {

// The write lock is held for no more than the readers take to begin; a writer
// that holds it longer makes the read go on one connection rather than wait.
constexpr int kWriteLockMilliseconds = 50;

bool run(const Database& database, const char* sql)
{
    return sqlite3_exec(database.handle(), sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// A connection to the session's file that fails at once on a lock, rather than wait.
std::unique_ptr<Database> openReader(const Database& session)
{
    try {
        auto reader = std::make_unique<Database>(session.path(), false);
        if (!reader->sameFileAs(session))
            return nullptr;
        // A reader passes each page once: a cache of its own larger than the b-tree's path holds nothing it needs
        // again. Counted in pages, not bytes: a file of 64 KiB pages would get none, and every page read would be
        // a fresh allocation.
        run(*reader, "PRAGMA cache_size = 8");
        return reader;
    } catch (const EOleException&) {
        return nullptr;
    }
}

// A read transaction begins at the first read of the file, not at BEGIN.
bool beginRead(const Database& reader)
{
    if (!run(reader, "BEGIN"))
        return false;
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(reader.handle(), "PRAGMA schema_version", -1, &raw, nullptr);
    const StatementHandle statement(raw);
    if (statement && sqlite3_step(raw) == SQLITE_ROW)
        return true;
    run(reader, "ROLLBACK");
    return false;
}

bool inWalMode(const Database& reader)
{
    sqlite3_stmt* raw = nullptr;
    sqlite3_prepare_v2(reader.handle(), "PRAGMA main.journal_mode", -1, &raw, nullptr);
    const StatementHandle statement(raw);
    if (!statement || sqlite3_step(raw) != SQLITE_ROW)
        return false;
    const auto* mode = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
    return mode && core::sameTextAscii(mode, "wal");
}

void addReaders(const Database& session, std::size_t wanted, std::vector<std::unique_ptr<Database>>& readers)
{
    while (readers.size() < wanted) {
        std::unique_ptr<Database> reader = openReader(session);
        if (!reader || !beginRead(*reader))
            return;
        readers.push_back(std::move(reader));
    }
}

} // namespace

std::vector<std::unique_ptr<Database>> openConsistentReaders(const Database& session, std::size_t wanted)
{
    std::vector<std::unique_ptr<Database>> readers;
    std::unique_ptr<Database> first = openReader(session);
    // Its lock also keeps the journal mode as it is: changing it takes the file to oneself.
    if (!first || !beginRead(*first))
        return readers;
    const bool wal = inWalMode(*first);
    readers.push_back(std::move(first));
    if (wanted > 1 && !wal) {
        addReaders(session, wanted, readers);
    } else if (wanted > 1) {
        std::unique_ptr<Database> writer = openReader(session);
        if (writer) {
            sqlite3_busy_timeout(writer->handle(), kWriteLockMilliseconds);
            // The first reader begins again under the lock, with the others.
            if (run(*writer, "BEGIN IMMEDIATE")) {
                run(*readers.front(), "COMMIT");
                if (!beginRead(*readers.front())) {
                    run(*writer, "ROLLBACK");
                    return {};
                }
                addReaders(session, wanted, readers);
                run(*writer, "ROLLBACK");
            }
        }
    }
    // A file put in the path's place while the readers opened is not the one the session reads.
    if (session.replacedOnDisk())
        return {};
    return readers;
}

} // namespace ado::sqlite
