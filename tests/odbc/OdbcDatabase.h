#pragma once
// A fresh database of one test, reached by the provider through ODBC: on the run's
// MariaDB server (MariaDB's driver), on the run's PostgreSQL server (PostgreSQL's
// driver), on a private MariaDB server, or in a file of a temporary folder (the
// SQLite3 driver, which needs no server).
#include "DirectOdbc.h"
#include "MariaServer.h"

#include "ServerDatabase.h"
#include "TempFolder.h"

#include <memory>
#include <optional>
#include <string>

namespace odbctest {

enum class Backend { MariaDB, PostgreSQL, SQLite };

// "MariaDB", "PostgreSQL" or "SQLite", for test names.
std::string backendName(Backend backend);

class OdbcDatabase {
public:
    explicit OdbcDatabase(Backend backend);
    explicit OdbcDatabase(const MariaServer& server);
    ~OdbcDatabase();
    OdbcDatabase(const OdbcDatabase&) = delete;
    OdbcDatabase& operator=(const OdbcDatabase&) = delete;

    Backend backend() const { return backend_; }
    const std::string& name() const { return name_; }
    // The database file of the SQLite3 driver; empty on a server.
    const std::filesystem::path& file() const { return file_; }
    // Empty for the file, which has none.
    std::string password() const;
    // The provider's connection string, with `more` settings after it.
    std::string connectionString(const std::string& more = {}) const;
    // The same without the password, as the connection shows it once open.
    std::string shownConnectionString(const std::string& more = {}) const;
    // How the provider names the database in its messages.
    std::string label() const;

    // Makes the test's own connection anew, for a server started again.
    void reconnect() { direct_.reset(); }
    // Statements and rows on a connection of the test's own.
    void exec(std::string_view sql);
    Rows rows(std::string_view sql);
    std::string scalar(std::string_view sql);

    // Creates bas_item_master (with `columns` in CREATE TABLE's form) holding `rows`.
    void writeItems(const std::vector<gendb::ItemRow>& rows, std::string_view columns = pgtest::kItemTableColumns);
    // The same with `count` items made by the generator with `seed`.
    void generateItems(std::size_t count, std::uint64_t seed = 7);
    // The item table's rows in item_no order, as the item query lists its columns.
    Rows itemRows();

private:
    DirectOdbc& direct();

    Backend backend_;
    const MariaServer* maria_ = nullptr;
    std::optional<pgtest::ServerDatabase> postgres_;
    std::optional<testsupport::TempFolder> folder_;
    std::filesystem::path file_;
    std::string name_;
    std::unique_ptr<DirectOdbc> direct_;
};

} // namespace odbctest
