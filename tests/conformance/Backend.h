#pragma once
// One engine behind the provider boundary, for the cases every provider and
// driver must pass alike: a fresh database of one test on it, reached through the
// provider, with a connection of the test's own beside it for setting up and
// checking, and the means to lock a table from another session or end the
// provider's sessions from outside.
#include "ServerDatabase.h"

#include "gendb/ItemRow.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace conformance {

using pgtest::Rows;

enum class Engine { SQLite, PostgreSQL, OdbcMariaDB, OdbcPostgreSQL };

// Every engine, in the order the cases run over them.
std::vector<Engine> allEngines();
// "SQLite", "OdbcMariaDB", ...: the last part of a case's name.
std::string engineName(Engine engine);

// Another session's lock, held until the object goes.
class HeldLock {
public:
    virtual ~HeldLock() = default;
};

class Database {
public:
    virtual ~Database() = default;

    // The provider's connection string, with `more` settings after it.
    virtual std::string connectionString(const std::string& more = {}) const = 0;
    // How the provider's messages name the database.
    virtual std::string label() const = 0;
    // The password the connection string holds; empty where the engine needs none.
    virtual std::string password() const = 0;
    // The connection string with another password in place of the right one.
    virtual std::string wrongPasswordString(const std::string& wrong) const = 0;

    // Statements and rows on the test's own connection.
    virtual void exec(std::string_view sql) = 0;
    virtual Rows rows(std::string_view sql) = 0;
    // Creates bas_item_master with `columns` in CREATE TABLE's form, holding `items`.
    virtual void writeItems(const std::vector<gendb::ItemRow>& items, std::string_view columns) = 0;
    void writeItems(const std::vector<gendb::ItemRow>& items) { writeItems(items, pgtest::kItemTableColumns); }
    // The same with `count` generated items.
    virtual void generateItems(std::size_t count) = 0;
    // Another session locks bas_item_master against changes (and, where the engine
    // lets a lock do so, against reads) until the lock goes.
    virtual std::unique_ptr<HeldLock> lockItems() = 0;
    // Ends every session the provider has on the database, as a server that drops
    // them would; false where the engine has no sessions to end (a file).
    virtual bool endProviderSessions() = 0;
    // The type name of a column of 4-byte text; the engine's text type with room for `characters`.
    virtual std::string textType(std::size_t characters) const;
};

std::unique_ptr<Database> makeDatabase(Engine engine);

} // namespace conformance

// Runs the suite's cases over every engine, the engine's name last in each case's name.
#define CONFORMANCE_ENGINES(Suite)                                                                                     \
    INSTANTIATE_TEST_SUITE_P(                                                                                          \
        Over, Suite, ::testing::ValuesIn(conformance::allEngines()),                                                   \
        [](const ::testing::TestParamInfo<conformance::Engine>& info) { return conformance::engineName(info.param); })
