#pragma once
// Databases of the tests' own on a test server, reached with libpq directly,
// outside the layer under test.
#include "PostgresServer.h"

#include "gendb/ItemRow.h"

#include <libpq-fe.h>

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pgtest {

using Rows = std::vector<std::vector<std::string>>;

// A libpq connection of the test's own. A failing statement throws with the server's message.
class DirectConnection {
public:
    DirectConnection(const Server& server, const std::string& database);
    ~DirectConnection();
    DirectConnection(const DirectConnection&) = delete;
    DirectConnection& operator=(const DirectConnection&) = delete;

    PGconn* handle() const { return connection_; }
    // Runs a script of one or more statements.
    void exec(std::string_view sql);
    // Every row of the result as text, nulls as "<null>".
    Rows rows(std::string_view sql);
    std::string scalar(std::string_view sql);

private:
    PGconn* connection_ = nullptr;
};

// The item table's columns, each with its type, as a CREATE TABLE lists them.
inline constexpr std::string_view kItemTableColumns =
    "item_no varchar(20), item_name varchar(100), item_1 varchar(255), item_2 varchar(255), "
    "item_3 varchar(255), item_4 varchar(255), item_5 varchar(255), item_6 varchar(255), "
    "item_7 varchar(255), item_8 varchar(255)";

// A fresh, empty database of one test, dropped with the object.
class ServerDatabase {
public:
    explicit ServerDatabase(const Server& server = sharedServer());
    ~ServerDatabase();
    ServerDatabase(const ServerDatabase&) = delete;
    ServerDatabase& operator=(const ServerDatabase&) = delete;

    const Server& server() const { return server_; }
    const std::string& name() const { return name_; }
    std::string connectionString() const { return server_.connectionString(name_); }
    // A connection of the test's own to this database, made on first use.
    DirectConnection& direct();

    // Creates bas_item_master (with `columns` in CREATE TABLE's form) holding `rows`.
    void writeItems(const std::vector<gendb::ItemRow>& rows, std::string_view columns = kItemTableColumns);
    // The same with `count` items made by the generator with `seed`.
    void generateItems(std::size_t count, std::uint64_t seed = 7);
    // The item table's rows in item_no order, as the item query lists its columns.
    Rows itemRows();

private:
    void copyItems(std::size_t count, const std::function<const gendb::ItemRow&(std::size_t)>& rowAt);

    const Server& server_;
    std::string name_;
    std::optional<DirectConnection> direct_;
};

// One item row from its ten values.
gendb::ItemRow item(std::initializer_list<std::optional<std::string>> values);

} // namespace pgtest
