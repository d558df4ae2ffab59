/*
 * Writes items into a database server's table, for PostgreSQL by streaming them through COPY. Both
 * public functions only supply a row maker and hand over to writeRows, which reads the settings,
 * passes ODBC ones to their own writer and otherwise opens a connection. On it, one transaction
 * covers the existence check, the drop of an old table, the creation, copyRows and the key. Rows
 * are made one at a time during the copy, into a single reused ItemRow.
 */
#include "ServerItemTable.h"

#include "CopyText.h"
#include "MariaItemTable.h"
#include "OdbcItemTable.h"
#include "ServerLogin.h"
#include "TableDefinition.h"

#include "ado/OleException.h"
#include "ado/postgres/Handles.h"

namespace gendb {
namespace {

using ado::postgres::Request;
using ado::postgres::ResultHandle;
using ado::postgres::ServerConnection;

// libpq is handed the rows in pieces of about this size: large enough that a call's own cost
// vanishes, small enough to stay in the cache.
constexpr std::size_t kCopyChunkBytes = 256 * 1024;

// Accepts only PGRES_COMMAND_OK, so it suits statements that return no rows; a SELECT would count
// as failed.
void run(ServerConnection& connection, const std::string& sql)
{
    const ResultHandle result(PQexec(connection.handle(), sql.c_str()));
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK)
        connection.fail(result.get(), Request::Change, sql);
}

// to_regclass gives null for an unknown name instead of raising an error, which would abort the
// transaction writeRows has open. It parses its text as an identifier, so the name is passed with
// its quotes. The boolean comes back as the text "t" or "f".
bool tableExists(ServerConnection& connection, const std::string& quotedTable)
{
    const std::string sql = "SELECT to_regclass($1) IS NOT NULL";
    const char* parameters[] = {quotedTable.c_str()};
    const ResultHandle result(
        PQexecParams(connection.handle(), sql.c_str(), 1, nullptr, parameters, nullptr, nullptr, 0));
    if (PQresultStatus(result.get()) != PGRES_TUPLES_OK || PQntuples(result.get()) != 1)
        connection.fail(result.get(), Request::Query, sql);
    return PQgetvalue(result.get(), 0, 0)[0] == 't';
}

// PostgreSQL accepts FREEZE only for a table created or truncated in the current transaction, so
// this has to run after the CREATE TABLE in writeRows, with no COMMIT between them.
void copyRows(ServerConnection& connection, const TableDefinition& definition, std::size_t count,
              const RowMaker& makeRow, const RowsWritten& progress)
{
    PGconn* handle = connection.handle();
    // FREEZE writes the rows as already visible to all, since the table is new in this
    // transaction: the first reader then need not mark every row.
    const std::string sql = "COPY " + definition.table + " " + definition.columnList() + " FROM STDIN WITH (FREEZE)";
    const ResultHandle started(PQexec(handle, sql.c_str()));
    if (PQresultStatus(started.get()) != PGRES_COPY_IN)
        connection.fail(started.get(), Request::Change, sql);

    const std::size_t columns = definition.columns.size();
    // A chunk is about 256 KiB plus at most the end of one row, so its size fits the int libpq
    // takes.
    auto send = [&](const std::string& data) {
        if (PQputCopyData(handle, data.data(), int(data.size())) != 1)
            connection.fail(nullptr, Request::Change, sql);
    };
    std::string chunk;
    // A chunk is sent only after the row that reaches the limit, so the extra 4096 bytes let an
    // ordinary row finish without a reallocation.
    chunk.reserve(kCopyChunkBytes + 4096);
    ItemRow row;
    for (std::size_t i = 0; i < count; ++i) {
        if (progress && i > 0 && i % kRowsPerProgress == 0)
            progress(i);
        makeRow(i, row);
        for (std::size_t c = 0; c < columns; ++c) {
            if (c > 0)
                chunk.push_back('\t');
            appendCopyValue(chunk, row.values[c]);
        }
        chunk.push_back('\n');
        if (chunk.size() >= kCopyChunkBytes) {
            send(chunk);
            chunk.clear();
        }
    }
    if (!chunk.empty())
        send(chunk);
    // A null message ends the copy normally; a text here would make the server fail it.
    if (PQputCopyEnd(handle, nullptr) != 1)
        connection.fail(nullptr, Request::Change, sql);
    // The server's verdict on the rows arrives only after the end of the data, so it is kept here.
    // libpq counts the command as finished once PQgetResult returns null, hence the loop before
    // the verdict is checked.
    const ResultHandle ended(PQgetResult(handle));
    while (ResultHandle ignored{PQgetResult(handle)}) {
    }
    if (PQresultStatus(ended.get()) != PGRES_COMMAND_OK)
        connection.fail(ended.get(), Request::Change, sql);
}

std::string writeRows(const std::string& connectionString, std::size_t count, const RowMaker& makeRow,
                      const TableOptions& options, Overwrite overwrite, const RowsWritten& progress)
{
    const ado::ConnectionString settings = serverSettings(connectionString);
    if (namesOdbc(settings))
        return writeOdbcItems(settings, count, makeRow, options, overwrite, progress);
    if (namesMariaDB(settings))
        return writeMariaItems(settings, count, makeRow, options, overwrite, progress);
    const TableDefinition definition(options);
    const auto connection = connectToServer(settings);
    const std::string database = connection->database();
    try {
        // Should anything fail, the connection closes with the transaction open, and the server
        // undoes it: the table is left as it was.
        run(*connection, "BEGIN");
        if (tableExists(*connection, definition.table)) {
            if (overwrite == Overwrite::No)
                throw GenDbError("the table '" + options.tableName + "' already exists in the database '" + database
                                 + "'; use --force to replace it");
            run(*connection, "DROP TABLE " + definition.table);
        }
        run(*connection, definition.createWithoutKey);
        copyRows(*connection, definition, count, makeRow, progress);
        // copyRows reports only multiples of kRowsPerProgress below the count, so the full total
        // is reported here, before the key is built.
        if (progress)
            progress(count);
        // A duplicate or null key value shows up only at this step, and the whole load is then
        // undone.
        if (!definition.addKey.empty())
            run(*connection, definition.addKey);
        run(*connection, "COMMIT");
    } catch (const ado::EOleException& error) {
        throw GenDbError(error.what());
    }
    return database;
}

} // namespace

std::string writeServerItems(const std::string& connectionString, const std::vector<ItemRow>& rows,
                             const TableOptions& options, Overwrite overwrite)
{
    // The lambda refers to the caller's rows, which outlive it because writeRows calls it only
    // before returning. The empty progress function is why each call to progress is guarded.
    return writeRows(connectionString, rows.size(), [&rows](std::size_t i, ItemRow& row) { row = rows[i]; }, options,
                     overwrite, {});
}

std::string generateServerItems(const std::string& connectionString, std::size_t count, std::uint64_t seed,
                                Overwrite overwrite, const TableOptions& options, const RowsWritten& progress)
{
    if (count > kMaxGeneratedRows)
        throw GenDbError("at most " + std::to_string(kMaxGeneratedRows) + " items can be generated, not "
                         + std::to_string(count));
    // The shape that makes the values is taken from the same options that define the columns, so
    // the default column widths match the texts generated.
    return writeRows(
        connectionString, count,
        [seed, shape = options.shape](std::size_t i, ItemRow& row) { generateItemInto(i, seed, row, shape); }, options,
        overwrite, progress);
}

} // namespace gendb
