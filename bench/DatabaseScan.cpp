/*
 * Opens a database read-only, steps through the item query and counts rows and value bytes. Each
 * SQLite result code is checked as it comes, and a bad one goes to fail(), which words the error
 * and throws. The handles sit in unique_ptrs, so they are released on every way out.
 */
#include "DatabaseScan.h"

#include "BenchError.h"

#include "data/ItemQuery.h"

#include <memory>
#include <sqlite3.h>
#include <string>

namespace bench {
namespace {

struct CloseDatabase {
    void operator()(sqlite3* db) const { sqlite3_close(db); }
};
struct Finalize {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};

// `action` as in "cannot <action> 'file'": "open", "read row 5 of".
[[noreturn]] void fail(sqlite3* db, int code, const std::string& action, const std::string& shownPath)
{
    // Copied into a string because SQLite's text belongs to the connection, which closes as the
    // exception leaves scanItems. Without a connection, only the code can be put into words.
    const std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
    // The low byte is the primary code: the extended code 267 gives 11, SQLITE_CORRUPT.
    const int primary = code & 0xFF;
    if (primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT)
        throw BenchError("'" + shownPath + "' is not a database or is damaged: cannot " + action + " it: " + message);
    throw BenchError("cannot " + action + " '" + shownPath + "': " + message);
}

} // namespace

ScanResult scanItems(const std::filesystem::path& database, const std::string& shownPath)
{
    sqlite3* rawDb = nullptr;
    const int opened =
        sqlite3_open_v2(database.c_str(), &rawDb, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    // Owned before the check, since a failed open usually still yields a handle that must be
    // closed and that holds the message.
    std::unique_ptr<sqlite3, CloseDatabase> db(rawDb);
    if (opened != SQLITE_OK)
        fail(db.get(), opened, "open", shownPath);

    sqlite3_stmt* rawStatement = nullptr;
    const int prepared = sqlite3_prepare_v2(db.get(), data::kItemQuery.data(), int(data::kItemQuery.size()),
                                            &rawStatement, nullptr);
    // Declared after `db` and so destroyed before it; sqlite3_close refuses a connection with
    // unfinalized statements.
    std::unique_ptr<sqlite3_stmt, Finalize> statement(rawStatement);
    if (prepared != SQLITE_OK)
        fail(db.get(), prepared, "run the item query on", shownPath);

    ScanResult result;
    const int columns = sqlite3_column_count(rawStatement);
    std::uintptr_t touched = 0; // keeps the reads from being optimised away
    int stepped = 0;
    // Each value fetched once and read as text, the least any reader of every
    // value can do; the provider reads its values the same way.
    while ((stepped = sqlite3_step(rawStatement)) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            sqlite3_value* value = sqlite3_column_value(rawStatement, c);
            if (sqlite3_value_type(value) == SQLITE_NULL)
                continue;
            const unsigned char* text = sqlite3_value_text(value);
            // The length is asked for after the text, so it counts the bytes of the text form: a
            // row of 'abc', NULL and 42 adds 3 + 0 + 2 = 5.
            result.payloadBytes += static_cast<std::uint64_t>(sqlite3_value_bytes(value));
            touched += reinterpret_cast<std::uintptr_t>(text) & 1;
        }
        ++result.rows;
    }
    // The loop ends on an error as well as at the end of the rows. After 4 good rows the message
    // names row 5.
    if (stepped != SQLITE_DONE)
        fail(db.get(), stepped, "read row " + std::to_string(result.rows + 1) + " of", shownPath);
    if (touched == std::uintptr_t(-1))
        throw std::logic_error("unreachable");
    return result;
}

} // namespace bench
