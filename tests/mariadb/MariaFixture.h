#pragma once
// A fresh database on the test run's MariaDB server (or a private one), made and
// read by the tests through ODBC, and a connection to it through the native provider.
#include "MariaServer.h"
#include "OdbcDatabase.h"
#include "ProviderFixture.h"

#include "ado/ADOCommand.h"
#include "ado/ADOConnection.h"
#include "ado/ADOQuery.h"
#include "ado/OleException.h"

#include <gtest/gtest.h>

#include <string>

namespace mariatest {

using pgtest::errorOf;

// The native provider's connection string for `database` on `server`, by its socket,
// with `more` settings after it.
inline std::string connectionString(const odbctest::MariaServer& server, const std::string& database,
                                    const std::string& more = {})
{
    return "Provider=MariaDB;Socket=" + server.socket() + ";Initial Catalog=" + database
        + ";User ID=itemload;Password=" + server.password() + (more.empty() ? std::string() : ";" + more);
}

class MariaFixture : public ::testing::Test {
protected:
    explicit MariaFixture(const odbctest::MariaServer& server = odbctest::sharedMariaServer())
        : server_(server), database(server)
    {
        connectWith();
    }

    // The connection made anew with `more` settings after the usual ones.
    void connectWith(const std::string& more = {})
    {
        query.Close();
        connection.Close();
        connection.SetConnectionString(connectionString(server_, database.name(), more));
        query.SetConnection(&connection);
        command.SetConnection(&connection);
    }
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
    // "socket/database", as the provider names the database in its messages.
    std::string label() const { return server_.label(database.name()); }
    std::string lost() const { return "The connection to the database '" + label() + "' was lost."; }
    std::string unreachable() const
    {
        return "The database '" + label() + "' cannot be reached: no server answers at that address.";
    }

    const odbctest::MariaServer& server_;
    odbctest::OdbcDatabase database;
    ado::TADOConnection connection;
    ado::TADOQuery query;
    ado::TADOCommand command;
};

} // namespace mariatest
