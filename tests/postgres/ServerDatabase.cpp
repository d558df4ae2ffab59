/*
 * Gives a test its own database and fills and reads it with plain libpq calls. A `ServerDatabase`
 * creates and drops itself through short-lived connections to the `postgres` database, and keeps
 * one lazy `DirectConnection` to its own for everything else. Item tables are loaded by
 * `copyItems`, which takes its rows from a callback so that given and generated items share one
 * path.
 */
#include "ServerDatabase.h"

#include "gendb/CopyText.h"
#include "gendb/ItemGenerator.h"

#include <atomic>
#include <functional>
#include <stdexcept>
#include <unistd.h>

namespace pgtest {
namespace {

// libpq's message ends with a line break, so "in: " starts a new line. Call this before the
// connection runs anything else, which would replace the message.
[[noreturn]] void failed(PGconn* connection, std::string_view sql)
{
    throw std::runtime_error("test statement failed: " + std::string(PQerrorMessage(connection)) + "in: "
                             + std::string(sql));
}

} // namespace

DirectConnection::DirectConnection(const Server& server, const std::string& database)
{
    const std::string host = server.folder().string();
    const std::string password = server.password();
    // Two parallel arrays, each ended by a null pointer. A host that begins with a slash is taken
    // by libpq as the folder of the server's socket, and the port selects the socket in it.
    const char* keywords[] = {"host", "port", "dbname", "user", "password", "client_encoding", nullptr};
    const char* values[] = {host.c_str(), "5432", database.c_str(), "itemload", password.c_str(), "UTF8", nullptr};
    connection_ = PQconnectdbParams(keywords, values, 0);
    if (PQstatus(connection_) != CONNECTION_OK)
        throw std::runtime_error("test connection failed: " + std::string(PQerrorMessage(connection_)));
    PQclear(PQexec(connection_, "set client_min_messages = warning"));
}

DirectConnection::~DirectConnection()
{
    PQfinish(connection_);
}

void DirectConnection::exec(std::string_view sql)
{
    // The view need not end in a null character, hence the copy. For several statements libpq
    // returns the last result, and a failure stops the rest and is the result returned.
    PGresult* result = PQexec(connection_, std::string(sql).c_str());
    const ExecStatusType status = PQresultStatus(result);
    PQclear(result);
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
        failed(connection_, sql);
}

Rows DirectConnection::rows(std::string_view sql)
{
    PGresult* result = PQexec(connection_, std::string(sql).c_str());
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        PQclear(result);
        failed(connection_, sql);
    }
    Rows rows;
    for (int r = 0; r < PQntuples(result); ++r) {
        std::vector<std::string> row;
        for (int c = 0; c < PQnfields(result); ++c)
            row.push_back(PQgetisnull(result, r, c) ? "<null>" : PQgetvalue(result, r, c));
        rows.push_back(std::move(row));
    }
    PQclear(result);
    return rows;
}

std::string DirectConnection::scalar(std::string_view sql)
{
    const Rows all = rows(sql);
    // A missing row gives "<no row>" and a null gives "<null>", so a test can tell both from an
    // empty string.
    return all.empty() || all.front().empty() ? "<no row>" : all.front().front();
}

ServerDatabase::ServerDatabase(const Server& server) : server_(server)
{
    static std::atomic<int> counter{0};
    // The process number separates test programs running at once, the counter the databases within
    // one: `test_4711_0`, then `test_4711_1`.
    name_ = "test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    DirectConnection(server_, "postgres").exec("create database " + name_);
}

ServerDatabase::~ServerDatabase()
{
    // The test's own session is closed first; `with (force)` ends others that would block the
    // drop.
    direct_.reset();
    try {
        DirectConnection(server_, "postgres").exec("drop database if exists " + name_ + " with (force)");
    } catch (const std::exception&) {
        // A test that stopped its server for good leaves nothing to drop.
    }
}

DirectConnection& ServerDatabase::direct()
{
    if (!direct_)
        direct_.emplace(server_, name_);
    return *direct_;
}

void ServerDatabase::writeItems(const std::vector<gendb::ItemRow>& rows, std::string_view columns)
{
    direct().exec("create table bas_item_master (" + std::string(columns) + ")");
    copyItems(rows.size(), [&](std::size_t i) -> const gendb::ItemRow& { return rows[i]; });
}

void ServerDatabase::generateItems(std::size_t count, std::uint64_t seed)
{
    direct().exec("create table bas_item_master (" + std::string(kItemTableColumns) + ")");
    // One row is reused for the whole load. That works because `copyItems` finishes with each row
    // before it asks for the next.
    gendb::ItemRow row;
    copyItems(count, [&](std::size_t i) -> const gendb::ItemRow& {
        gendb::generateItemInto(i, seed, row);
        return row;
    });
}

void ServerDatabase::copyItems(std::size_t count, const std::function<const gendb::ItemRow&(std::size_t)>& rowAt)
{
    PGconn* connection = direct().handle();
    const std::string copy = "copy bas_item_master from stdin";
    PGresult* started = PQexec(connection, copy.c_str());
    // From here the connection expects copy data until the copy is ended.
    const bool copying = PQresultStatus(started) == PGRES_COPY_IN;
    PQclear(started);
    if (!copying)
        failed(connection, copy);
    std::string line;
    for (std::size_t i = 0; i < count; ++i) {
        line.clear();
        const gendb::ItemRow& row = rowAt(i);
        for (std::size_t c = 0; c < row.values.size(); ++c) {
            // The text format of COPY: tabs between columns, a line feed after each row.
            if (c > 0)
                line.push_back('\t');
            gendb::appendCopyValue(line, row.values[c]);
        }
        line.push_back('\n');
        if (PQputCopyData(connection, line.data(), int(line.size())) != 1)
            failed(connection, copy);
    }
    // The null pointer ends the copy normally; a message here would make it fail. Whether the
    // server accepted the rows is known only from the result fetched next.
    if (PQputCopyEnd(connection, nullptr) != 1)
        failed(connection, copy);
    PGresult* ended = PQgetResult(connection);
    const bool copied = PQresultStatus(ended) == PGRES_COMMAND_OK;
    PQclear(ended);
    // libpq takes no new command until `PQgetResult` has returned null.
    while (PGresult* more = PQgetResult(connection))
        PQclear(more);
    if (!copied)
        failed(connection, copy);
}

Rows ServerDatabase::itemRows()
{
    return direct().rows("select item_no,item_name,item_1,item_2,item_3,item_4,item_5,item_6,item_7,item_8 "
                         "from bas_item_master order by item_no");
}

gendb::ItemRow item(std::initializer_list<std::optional<std::string>> values)
{
    gendb::ItemRow row;
    std::size_t i = 0;
    // `at` throws on more values than the row has columns; with fewer, the remaining ones keep
    // their defaults.
    for (const auto& value : values)
        row.values.at(i++) = value;
    return row;
}

} // namespace pgtest
