/*
 * Puts four engines behind the one Database interface: a SQLite file, PostgreSQL reached natively,
 * and MariaDB and PostgreSQL reached through ODBC. makeDatabase picks the class for an Engine; a
 * case then connects the provider with connectionString, while exec, rows and writeItems set up
 * and check the data outside the provider. lockItems returns an object that takes the lock when
 * constructed and gives it up when destroyed, so the lock lasts as long as the caller keeps it.
 * endProviderSessions cuts the other sessions on a server and returns false for the file.
 */
#include "Backend.h"

#include "DirectOdbc.h"
#include "OdbcDatabase.h"
#include "OtherProgram.h"
#include "TempFolder.h"

#include "gendb/ItemGenerator.h"

#include <sqlite3.h>

#include <chrono>
#include <stdexcept>
#include <thread>

namespace conformance {
namespace {

// An empty `more` adds no separator, so `text` comes back unchanged; "A=1" with "B=2" gives
// "A=1;B=2".
std::string withMore(std::string text, const std::string& more)
{
    return more.empty() ? text : text + ";" + more;
}

// Exchanges the first occurrence only. A missing `what` throws, because an unchanged string would
// still hold the right password and a wrong-password case would then log in.
std::string replaced(std::string text, const std::string& what, const std::string& by)
{
    const std::size_t at = text.find(what);
    if (at == std::string::npos)
        throw std::logic_error("no '" + what + "' in the connection string");
    return text.replace(at, what.size(), by);
}

// ---- A file -------------------------------------------------------------------------------

class SqliteConnection {
public:
    explicit SqliteConnection(const std::filesystem::path& file)
    {
        if (sqlite3_open(file.c_str(), &db_) != SQLITE_OK)
            throw std::runtime_error("cannot open " + file.string());
        // A statement that meets another connection's lock is retried for up to 5000 ms before
        // SQLite reports the database as busy.
        sqlite3_busy_timeout(db_, 5000);
    }
    ~SqliteConnection() { sqlite3_close(db_); }
    // A copy would hold the same handle, and both destructors would close it.
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;

    void exec(std::string_view sql)
    {
        char* error = nullptr;
        // sqlite3_exec needs a zero-terminated string, which a string_view does not promise, hence
        // the copy.
        if (sqlite3_exec(db_, std::string(sql).c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            // SQLite allocates the error text, so it is copied and then freed before the throw
            // leaves the function.
            const std::string message = error ? error : "?";
            sqlite3_free(error);
            throw std::runtime_error(std::string(sql) + ": " + message);
        }
    }
    Rows rows(std::string_view sql)
    {
        sqlite3_stmt* statement = nullptr;
        // The length is passed along because the view need not end in a zero byte.
        if (sqlite3_prepare_v2(db_, sql.data(), int(sql.size()), &statement, nullptr) != SQLITE_OK)
            throw std::runtime_error(std::string(sql) + ": " + sqlite3_errmsg(db_));
        Rows result;
        while (sqlite3_step(statement) == SQLITE_ROW) {
            result.emplace_back();
            for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                // The column's text is null for an SQL NULL and stays valid only until the next
                // step, so push_back copies it now.
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, c));
                result.back().push_back(text ? text : "<null>");
            }
        }
        sqlite3_finalize(statement);
        return result;
    }
    void insertItems(const std::vector<gendb::ItemRow>& items)
    {
        // One transaction around all the rows spares a commit, and its write to disk, for each
        // insert.
        exec("BEGIN");
        sqlite3_stmt* insert = nullptr;
        // The ten placeholders are filled by position, so the table's columns must stand in the
        // order of ItemRow's values.
        sqlite3_prepare_v2(db_, "insert into bas_item_master values (?,?,?,?,?,?,?,?,?,?)", -1, &insert, nullptr);
        for (const gendb::ItemRow& item : items) {
            for (std::size_t c = 0; c < item.values.size(); ++c) {
                // Parameters count from 1, hence c + 1. Null is bound explicitly because
                // sqlite3_reset keeps the old bindings: without it, a null name would take over
                // the name of the row before.
                if (item.values[c])
                    sqlite3_bind_text(insert, int(c + 1), item.values[c]->data(), int(item.values[c]->size()),
                                      SQLITE_TRANSIENT);
                else
                    sqlite3_bind_null(insert, int(c + 1));
            }
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        exec("COMMIT");
    }

private:
    sqlite3* db_ = nullptr;
};

// BEGIN EXCLUSIVE locks the whole database file, not just the item table, so other tables are held
// as well.
class FileLock : public HeldLock {
public:
    FileLock(const std::filesystem::path& file, const std::filesystem::path& work)
        : program_(file, "BEGIN EXCLUSIVE", "COMMIT", work)
    {
        // Stops the case here, since without the lock it would run its statements unhindered and
        // prove nothing.
        if (!program_.holds())
            throw std::runtime_error("the other program did not take the lock");
    }
    ~FileLock() override { program_.finish(); }

private:
    adotest::OtherProgram program_;
};

// The connection string has the form of a Jet one, but the file it names is the SQLite database
// that direct() opens.
class FileDatabase : public Database {
public:
    std::string connectionString(const std::string& more) const override
    {
        return withMore(
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + file().string() + ";Persist Security Info=False", more);
    }
    std::string label() const override { return file().string(); }
    std::string password() const override { return {}; }
    // The string holds no password to exchange, so the argument is ignored and the ordinary string
    // returned.
    std::string wrongPasswordString(const std::string&) const override { return connectionString({}); }

    void exec(std::string_view sql) override { direct().exec(sql); }
    Rows rows(std::string_view sql) override { return direct().rows(sql); }
    void writeItems(const std::vector<gendb::ItemRow>& items, std::string_view columns) override
    {
        direct().exec("create table bas_item_master (" + std::string(columns) + ")");
        direct().insertItems(items);
    }
    void generateItems(std::size_t count) override
    {
        std::vector<gendb::ItemRow> items;
        items.reserve(count);
        for (std::size_t i = 0; i < count; ++i)
            items.push_back(gendb::generateItem(i, 7));
        // The qualification is needed: the two-argument override hides the base's one-argument
        // overload. That overload adds the default columns and comes back to the override above
        // through the virtual call.
        Database::writeItems(items);
    }
    std::unique_ptr<HeldLock> lockItems() override
    {
        // The counter gives each lock a work path of its own, lock0, then lock1, so a second lock
        // in one case does not meet the first one's files.
        return std::make_unique<FileLock>(file(), folder_.path() / ("lock" + std::to_string(locks_++)));
    }
    bool endProviderSessions() override { return false; }

private:
    std::filesystem::path file() const { return folder_.path() / "db1.mdb"; }
    SqliteConnection& direct()
    {
        // Opened on first use and then kept, so a case that never touches the data directly opens
        // no second connection.
        if (!direct_)
            direct_ = std::make_unique<SqliteConnection>(file());
        return *direct_;
    }

    // Declared before direct_ and so destroyed after it: the connection closes while the folder
    // object still exists.
    testsupport::TempFolder folder_;
    std::unique_ptr<SqliteConnection> direct_;
    int locks_ = 0;
};

// ---- PostgreSQL, natively and through its driver ---------------------------------------------

class PostgresLock : public HeldLock {
public:
    explicit PostgresLock(const std::string& database) : connection_(pgtest::sharedServer(), database)
    {
        // LOCK TABLE works only inside a transaction and holds until that ends, so begin comes
        // first and the destructor's commit is what releases the lock.
        connection_.exec("begin");
        // Access exclusive is the mode that blocks plain selects too, not only changes.
        connection_.exec("lock table bas_item_master in access exclusive mode");
    }
    ~PostgresLock() override { connection_.exec("commit"); }

private:
    pgtest::DirectConnection connection_;
};

// Ends them and waits until they are gone, so that what follows meets closed connections.
bool endPostgresSessions(pgtest::DirectConnection& direct)
{
    // Limits both statements to this database and leaves out the session that runs them, which
    // would otherwise end itself and never see the count reach 0.
    const std::string others = " from pg_stat_activity where datname = current_database() and pid <> pg_backend_pid()";
    direct.exec("select pg_terminate_backend(pid)" + others);
    // pg_terminate_backend only signals the sessions, so their end is polled for: at most 500
    // tries 10 ms apart, about 5 seconds of sleep.
    for (int tries = 0; tries < 500 && direct.scalar("select count(*)" + others) != "0"; ++tries)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return true;
}

class PostgresDatabase : public Database {
public:
    std::string connectionString(const std::string& more) const override
    {
        return withMore(database_.connectionString(), more);
    }
    std::string label() const override { return database_.server().folder().string() + ":5432/" + database_.name(); }
    std::string password() const override { return database_.server().password(); }
    std::string wrongPasswordString(const std::string& wrong) const override
    {
        // Searching for the key together with the value keeps the same text elsewhere, such as in
        // a user name, from being hit. `wrong` goes in as it stands, so a caller must quote one
        // that holds a semicolon.
        return replaced(connectionString({}), "Password=" + password(), "Password=" + wrong);
    }

    void exec(std::string_view sql) override { database_.direct().exec(sql); }
    Rows rows(std::string_view sql) override { return database_.direct().rows(sql); }
    void writeItems(const std::vector<gendb::ItemRow>& items, std::string_view columns) override
    {
        database_.writeItems(items, columns);
    }
    void generateItems(std::size_t count) override { database_.generateItems(count); }
    std::unique_ptr<HeldLock> lockItems() override { return std::make_unique<PostgresLock>(database_.name()); }
    bool endProviderSessions() override { return endPostgresSessions(database_.direct()); }

private:
    pgtest::ServerDatabase database_;
};

// LOCK TABLES belongs to the session that issued it, so the connection is a member and lives as
// long as the lock. A write lock keeps other sessions from reading as well as changing the table.
class MariaLock : public HeldLock {
public:
    explicit MariaLock(const std::string& driverText) : connection_(driverText)
    {
        connection_.exec("lock tables bas_item_master write");
    }
    ~MariaLock() override { connection_.exec("unlock tables"); }

private:
    odbctest::DirectOdbc connection_;
};

// Passes most calls on to database_. The two servers differ here in how they lock, how their
// sessions are ended and how long text is typed, and onMariaDB chooses between them.
class OdbcDatabase : public Database {
public:
    explicit OdbcDatabase(odbctest::Backend backend) : database_(backend) {}

    std::string connectionString(const std::string& more) const override { return database_.connectionString(more); }
    std::string label() const override { return database_.label(); }
    std::string password() const override { return database_.password(); }
    std::string wrongPasswordString(const std::string& wrong) const override
    {
        return replaced(connectionString({}), "PWD=" + password(), "PWD=" + wrong);
    }

    void exec(std::string_view sql) override { database_.exec(sql); }
    Rows rows(std::string_view sql) override { return database_.rows(sql); }
    void writeItems(const std::vector<gendb::ItemRow>& items, std::string_view columns) override
    {
        database_.writeItems(items, columns);
    }
    void generateItems(std::size_t count) override { database_.generateItems(count); }
    std::unique_ptr<HeldLock> lockItems() override
    {
        if (onMariaDB())
            return std::make_unique<MariaLock>(odbctest::sharedMariaServer().driverText(database_.name()));
        // The lock is taken over a native connection, although the provider reaches this server
        // through ODBC.
        return std::make_unique<PostgresLock>(database_.name());
    }
    bool endProviderSessions() override
    {
        if (!onMariaDB()) {
            pgtest::DirectConnection direct(pgtest::sharedServer(), database_.name());
            return endPostgresSessions(direct);
        }
        odbctest::DirectOdbc direct(odbctest::sharedMariaServer().driverText(database_.name()));
        const std::string others
            = " from information_schema.processlist where db = database() and id <> connection_id()";
        // KILL takes one id at a time, so the ids are read first and then ended row by row.
        for (const auto& row : direct.rows("select id" + others))
            direct.exec("kill " + row[0]);
        for (int tries = 0; tries < 500 && direct.scalar("select count(*)" + others) != "0"; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return true;
    }
    std::string textType(std::size_t characters) const override
    {
        // MariaDB limits a row to 65535 bytes: 16000 characters of 4 bytes make 64000 and still
        // fit, so 16000 gives varchar(16000) and 16001 gives longtext.
        return onMariaDB() ? (characters > 16000 ? "longtext" : "varchar(" + std::to_string(characters) + ")")
                           : Database::textType(characters);
    }

private:
    bool onMariaDB() const { return database_.backend() == odbctest::Backend::MariaDB; }

    odbctest::OdbcDatabase database_;
};

} // namespace

std::string Database::textType(std::size_t characters) const
{
    return "varchar(" + std::to_string(characters) + ")";
}

// A new engine needs an entry here to be run at all, and a case in engineName and makeDatabase.
std::vector<Engine> allEngines()
{
    return {Engine::SQLite, Engine::PostgreSQL, Engine::OdbcMariaDB, Engine::OdbcPostgreSQL};
}

// The names become part of test names, where GoogleTest accepts only letters, digits and
// underscores and wants each one unique.
std::string engineName(Engine engine)
{
    switch (engine) {
    case Engine::SQLite: return "SQLite";
    case Engine::PostgreSQL: return "PostgreSQL";
    case Engine::OdbcMariaDB: return "OdbcMariaDB";
    case Engine::OdbcPostgreSQL: return "OdbcPostgreSQL";
    }
    return "Unknown";
}

std::unique_ptr<Database> makeDatabase(Engine engine)
{
    switch (engine) {
    case Engine::SQLite: return std::make_unique<FileDatabase>();
    case Engine::PostgreSQL: return std::make_unique<PostgresDatabase>();
    case Engine::OdbcMariaDB: return std::make_unique<OdbcDatabase>(odbctest::Backend::MariaDB);
    case Engine::OdbcPostgreSQL: return std::make_unique<OdbcDatabase>(odbctest::Backend::PostgreSQL);
    }
    // Reached only by a value outside the enumeration, as each engine returns above.
    throw std::logic_error("no such engine");
}

} // namespace conformance
