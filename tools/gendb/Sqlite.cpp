/*
 * Turns SQLite's result codes into GenDbError exceptions around one connection and its prepared
 * statements. A statement keeps a reference to its database, which supplies the error text, so the
 * database must outlive it. Values are bound first; run() then steps once and resets, and the
 * bindings stay in place until they are bound again.
 */
#include "Sqlite.h"

#include "GenDbError.h"

#include <sqlite3.h>

namespace gendb {

SqliteDatabase::SqliteDatabase(const std::filesystem::path& file)
{
    const int rc = sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open usually still yields a handle that holds the message; db_ is null when
        // SQLite could not allocate one.
        const std::string message = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
        // The destructor does not run when the constructor throws, so the handle is closed here,
        // after its message was copied.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        throw GenDbError(message);
    }
}

SqliteDatabase::~SqliteDatabase()
{
    sqlite3_close_v2(db_);
}

void SqliteDatabase::execute(const std::string& sql)
{
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        fail();
}

void SqliteDatabase::fail() const
{
    throw GenDbError(sqlite3_errmsg(db_));
}

SqliteStatement::SqliteStatement(SqliteDatabase& db, const std::string& sql) : db_(db)
{
    if (sqlite3_prepare_v2(db.handle(), sql.c_str(), int(sql.size()) + 1, &statement_, nullptr) != SQLITE_OK)
        db.fail();
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(statement_);
}

void SqliteStatement::bindText(int parameter, std::string_view text)
{
    // A non-null pointer even for an empty text, so that it is stored as '' and not as NULL.
    const char* data = text.empty() ? "" : text.data();
    if (sqlite3_bind_text(statement_, parameter, data, int(text.size()), SQLITE_STATIC) != SQLITE_OK)
        db_.fail();
}

void SqliteStatement::bindNull(int parameter)
{
    if (sqlite3_bind_null(statement_, parameter) != SQLITE_OK)
        db_.fail();
}

void SqliteStatement::run()
{
    if (sqlite3_step(statement_) != SQLITE_DONE) {
        // Copied before the reset, since a later call on the connection may replace the message.
        GenDbError error(sqlite3_errmsg(db_.handle()));
        sqlite3_reset(statement_);
        throw error;
    }
    sqlite3_reset(statement_);
}

} // namespace gendb
