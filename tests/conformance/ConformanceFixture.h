#pragma once
// A fresh database on the engine a case is instantiated with, and a connection to
// it through the provider, with the loads as the window makes them.
#include "Backend.h"

#include "ado/ADOCommand.h"
#include "ado/ADOConnection.h"
#include "ado/ADOQuery.h"
#include "ado/OleException.h"
#include "core/Variant.h"

#include <gtest/gtest.h>

#include <optional>

namespace conformance {

inline constexpr const char* kItemQuery
    = "select item_no,item_name,item_1,item_2,item_3,item_4,item_5,item_6,item_7,item_8 from bas_item_master";
inline constexpr const char* kNameFill
    = "update bas_item_master set item_5=item_name,item_6=item_name,item_7=item_name,item_8=item_name";

// A value as a load hands it on: its kind's text, "<null>" for null.
using Values = std::vector<std::vector<std::string>>;

class Conformance : public ::testing::TestWithParam<Engine> {
protected:
    Conformance() : database(makeDatabase(GetParam())) { connectTo(database->connectionString()); }

    Engine engine() const { return GetParam(); }
    bool isFile() const { return engine() == Engine::SQLite; }
    void connectTo(const std::string& connectionString)
    {
        query.Close();
        connection.Close();
        connection.SetConnectionString(connectionString);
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

    // Every row of `sql` read field by field, as the row-by-row load reads them.
    Values fieldRows(std::string_view sql);
    // Every row of `sql` as the cache holds them after a bulk load.
    Values packetRows(std::string_view sql);
    // The failure of `action`; fails the case when it succeeds.
    template <typename Action> std::optional<ado::EOleException> failureOf(Action&& action)
    {
        try {
            action();
        } catch (const ado::EOleException& error) {
            return error;
        }
        ADD_FAILURE() << "no EOleException";
        return std::nullopt;
    }

    std::unique_ptr<Database> database;
    ado::TADOConnection connection;
    ado::TADOQuery query;
    ado::TADOCommand command;
};

// The text a value stands for in these cases: its kind's letter and its text.
std::string shown(const core::Variant& value);

} // namespace conformance

// Expects `failure` to be of `kind` with exactly `message`.
#define EXPECT_FAILURE(failure, expectedKind, expectedMessage)                                                         \
    do {                                                                                                               \
        const auto& failure_ = (failure);                                                                              \
        if (failure_) {                                                                                                \
            EXPECT_EQ(ado::errorKindName(failure_->kind()), ado::errorKindName(expectedKind))                          \
                << failure_->what() << " (SQLSTATE " << failure_->sqlState() << ", code " << failure_->code() << ")";  \
            EXPECT_EQ(std::string(failure_->what()), (expectedMessage));                                               \
        }                                                                                                              \
    } while (false)
