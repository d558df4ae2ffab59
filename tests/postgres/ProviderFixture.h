#pragma once
// A fresh database on the test run's server (or another) with a connection to it through the provider.
#include "ErrorKinds.h"
#include "ServerDatabase.h"

#include "ado/ADOCommand.h"
#include "ado/ADOConnection.h"
#include "ado/ADOQuery.h"
#include "ado/OleException.h"

#include <gtest/gtest.h>

#include <string>

namespace pgtest {

class ProviderFixture : public ::testing::Test {
protected:
    explicit ProviderFixture(const Server& server = sharedServer()) : database(server)
    {
        connection.SetConnectionString(database.connectionString());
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
    // "host:port/database", as the provider names this database in its messages.
    std::string label() const { return database.server().folder().string() + ":5432/" + database.name(); }

    ServerDatabase database;
    ado::TADOConnection connection;
    ado::TADOQuery query;
    ado::TADOCommand command;
};

// The message of the EOleException that `action` throws, whose kind must be its
// sentence's; fails the test when there is none.
template <typename Action>
std::string errorOf(Action&& action)
{
    try {
        action();
    } catch (const ado::EOleException& error) {
        testsupport::expectKindOfItsSentence(error);
        return error.what();
    }
    ADD_FAILURE() << "no EOleException";
    return {};
}

} // namespace pgtest
