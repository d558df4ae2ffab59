#pragma once
// A fresh database of the backend the test is instantiated with, and a connection
// to it through the ODBC provider.
#include "OdbcDatabase.h"
#include "ProviderFixture.h"

#include "ado/ADOCommand.h"
#include "ado/ADOConnection.h"
#include "ado/ADOQuery.h"
#include "ado/OleException.h"

#include <gtest/gtest.h>

namespace odbctest {

using pgtest::errorOf;

class OdbcFixture : public ::testing::TestWithParam<Backend> {
protected:
    OdbcFixture() : database(GetParam())
    {
        connection.SetConnectionString(database.connectionString());
        query.SetConnection(&connection);
        command.SetConnection(&connection);
    }

    bool onMariaDB() const { return database.backend() == Backend::MariaDB; }
    bool onSQLite() const { return database.backend() == Backend::SQLite; }
    void open(std::string_view sql)
    {
        query.Close();
        query.SQL().Clear();
        query.SQL().Add(sql);
        query.Open();
    }
    std::int64_t execute(std::string sql)
    {
        command.SetCommandText(std::move(sql));
        return command.Execute();
    }
    std::string label() const { return database.label(); }

    OdbcDatabase database;
    ado::TADOConnection connection;
    ado::TADOQuery query;
    ado::TADOCommand command;
};

inline std::string backendCaseName(const ::testing::TestParamInfo<Backend>& info)
{
    return backendName(info.param);
}

} // namespace odbctest

// Runs the fixture's tests against MariaDB's driver and PostgreSQL's.
#define ODBC_BACKENDS(Suite)                                                                                           \
    INSTANTIATE_TEST_SUITE_P(Via, Suite, ::testing::Values(odbctest::Backend::MariaDB, odbctest::Backend::PostgreSQL), \
                             odbctest::backendCaseName)
// The same and against the SQLite3 driver over a database file.
#define ODBC_ALL_BACKENDS(Suite)                                                                                       \
    INSTANTIATE_TEST_SUITE_P(                                                                                          \
        Via, Suite,                                                                                                    \
        ::testing::Values(odbctest::Backend::MariaDB, odbctest::Backend::PostgreSQL, odbctest::Backend::SQLite),       \
        odbctest::backendCaseName)
