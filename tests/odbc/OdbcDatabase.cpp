/*
 * Gives a test a database of its own on one of three backends and sends its statements there. The
 * member that is set decides the path: postgres_ holds a database managed by its own class, file_
 * names an SQLite file in a temporary folder, and maria_ points at a server on which a uniquely
 * named database is created and later dropped. Statements go through the PostgreSQL object's
 * connection or else through direct(), which connects on first use.
 */
#include "OdbcDatabase.h"

#include "gendb/ItemGenerator.h"

#include <atomic>
#include <unistd.h>

namespace odbctest {
namespace {

std::string uniqueName()
{
    // The process id keeps test processes sharing a server apart, the counter the databases within
    // one: test_812_0, then test_812_1.
    static std::atomic<int> counter{0};
    return "test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
}

std::string withMore(std::string text, const std::string& more)
{
    return more.empty() ? text : text + ";" + more;
}

std::string sqliteDriverText(const std::filesystem::path& file)
{
    return "Driver={SQLite3};Database=" + file.string();
}

} // namespace

std::string backendName(Backend backend)
{
    switch (backend) {
    case Backend::MariaDB: return "MariaDB";
    case Backend::PostgreSQL: return "PostgreSQL";
    case Backend::SQLite: break;
    }
    return "SQLite";
}

OdbcDatabase::OdbcDatabase(Backend backend) : backend_(backend)
{
    configureOdbc();
    if (backend == Backend::PostgreSQL) {
        postgres_.emplace();
        name_ = postgres_->name();
        return;
    }
    if (backend == Backend::SQLite) {
        folder_.emplace();
        file_ = folder_->path() / "items.db";
        name_ = file_.string();
        direct(); // the driver makes the file
        return;
    }
    maria_ = &sharedMariaServer();
    name_ = uniqueName();
    // Connects to the existing database mysql, since the new one cannot be connected to before it
    // is made.
    DirectOdbc(maria_->driverText("mysql")).exec("create database " + name_ + " character set utf8mb4");
}

// Only the server's address is kept, and the destructor uses it again, so the server must outlive
// this object.
OdbcDatabase::OdbcDatabase(const MariaServer& server) : backend_(Backend::MariaDB), maria_(&server)
{
    name_ = uniqueName();
    DirectOdbc(maria_->driverText("mysql")).exec("create database " + name_ + " character set utf8mb4");
}

OdbcDatabase::~OdbcDatabase()
{
    // Closed first, so that the test's own connection is not still using the database when it is
    // dropped.
    direct_.reset();
    // PostgreSQL's database and SQLite's folder are left to the destructors of their members.
    if (!maria_)
        return;
    try {
        DirectOdbc(maria_->driverText("mysql")).exec("drop database if exists " + name_);
    } catch (const std::exception&) {
        // A test that stopped its server for good leaves nothing to drop.
    }
}

std::string OdbcDatabase::password() const
{
    if (!file_.empty())
        return {};
    return maria_ ? maria_->password() : postgres_->server().password();
}

std::string OdbcDatabase::connectionString(const std::string& more) const
{
    if (maria_)
        return maria_->connectionString(name_, more);
    if (!file_.empty())
        return withMore("Provider=ODBC;" + sqliteDriverText(file_), more);
    // PostgreSQL's client library takes a folder given as host for the place of the server's Unix
    // socket, whose file name ends in the port.
    return withMore("Provider=ODBC;Driver={PostgreSQL Unicode};Servername=" + postgres_->server().folder().string()
                        + ";Port=5432;Database=" + name_ + ";UID=itemload;PWD=" + password(),
                    more);
}

std::string OdbcDatabase::shownConnectionString(const std::string& more) const
{
    std::string shown = connectionString(more);
    // The password stands before the further settings, so the first match is the right one:
    // "UID=itemload;PWD=abc;Fetch=2" becomes "UID=itemload;Fetch=2".
    if (file_.empty()) {
        const std::string pwd = ";PWD=" + password();
        shown.erase(shown.find(pwd), pwd.size());
    }
    return shown;
}

std::string OdbcDatabase::label() const
{
    if (maria_)
        return maria_->label(name_);
    if (!file_.empty())
        return file_.string();
    return postgres_->server().folder().string() + ":5432/" + name_;
}

DirectOdbc& OdbcDatabase::direct()
{
    // Connects at the first call and again after reconnect(). Not for PostgreSQL, where maria_ is
    // null and file_ empty.
    if (!direct_)
        // The test's own statements wait for the provider's locks, within the test's time.
        direct_ = file_.empty()
            ? std::make_unique<DirectOdbc>(maria_->driverText(name_))
            : std::make_unique<DirectOdbc>(sqliteDriverText(file_) + ";Timeout=20000", DirectOdbc::Statements::Utf8);
    return *direct_;
}

void OdbcDatabase::exec(std::string_view sql)
{
    if (postgres_)
        postgres_->direct().exec(sql);
    else
        direct().exec(sql);
}

Rows OdbcDatabase::rows(std::string_view sql)
{
    return postgres_ ? postgres_->direct().rows(sql) : direct().rows(sql);
}

std::string OdbcDatabase::scalar(std::string_view sql)
{
    return postgres_ ? postgres_->direct().scalar(sql) : direct().scalar(sql);
}

void OdbcDatabase::writeItems(const std::vector<gendb::ItemRow>& rows, std::string_view columns)
{
    if (postgres_) {
        postgres_->writeItems(rows, columns);
        return;
    }
    direct().exec("create table bas_item_master (" + std::string(columns) + ")");
    direct().insertItems("bas_item_master", rows);
}

void OdbcDatabase::generateItems(std::size_t count, std::uint64_t seed)
{
    if (postgres_) {
        postgres_->generateItems(count, seed);
        return;
    }
    std::vector<gendb::ItemRow> rows;
    rows.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        rows.push_back(gendb::generateItem(i, seed));
    writeItems(rows);
}

Rows OdbcDatabase::itemRows()
{
    // Named columns and a fixed order keep the result comparable even when a test has added a
    // column to the table.
    return rows("select item_no,item_name,item_1,item_2,item_3,item_4,item_5,item_6,item_7,item_8 "
                "from bas_item_master order by item_no");
}

} // namespace odbctest
