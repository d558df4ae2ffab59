#include "DatabaseScan.h"

#include "data/ItemQuery.h"

#include <sqlite3.h>
#include <stdexcept>
#include <string>

namespace bench {

ScanResult scanItems(const std::filesystem::path& database)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        const std::string message = db ? sqlite3_errmsg(db) : "out of memory";
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + database.string() + ": " + message);
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, data::kItemQuery.data(), int(data::kItemQuery.size()), &statement, nullptr) != SQLITE_OK) {
        const std::string message = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error("cannot run the item query on " + database.string() + ": " + message);
    }
    ScanResult result;
    const int columns = sqlite3_column_count(statement);
    std::uintptr_t touched = 0; // keeps the reads from being optimised away
    while (sqlite3_step(statement) == SQLITE_ROW) {
        for (int c = 0; c < columns; ++c) {
            const unsigned char* text = sqlite3_column_text(statement, c);
            result.payloadBytes += static_cast<std::uint64_t>(sqlite3_column_bytes(statement, c));
            touched += reinterpret_cast<std::uintptr_t>(text) & 1;
        }
        ++result.rows;
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    if (touched == std::uintptr_t(-1))
        throw std::logic_error("unreachable");
    return result;
}

} // namespace bench
