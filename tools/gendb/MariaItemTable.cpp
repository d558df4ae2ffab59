/*
 * Loads items into a MariaDB or MySQL table by filling a second table and renaming it into place.
 * writeMariaItems opens the session, refuses an existing table unless overwriting is allowed,
 * creates the work table without its key, lets insertRows fill it, adds the key and then swaps the
 * names. Until that swap no statement changes the target table.
 */
#include "MariaItemTable.h"

#include "GenDbError.h"
#include "TableDefinition.h"

#include "ado/OleException.h"
#include "ado/Provider.h"
#include "ado/mariadb/ConnectParameters.h"

#include <mysqld_error.h>

namespace gendb {
namespace {

// Bytes of values in one INSERT: enough that a round trip's cost vanishes, well below
// the server's max_allowed_packet (16 MB by default).
constexpr std::size_t kStatementBytes = std::size_t(4) << 20;

// A value as a hexadecimal literal of UTF-8 text: whatever its bytes, and whatever the
// session's sql_mode says of backslashes, it is one literal.
void appendLiteral(std::string& sql, const std::optional<std::string>& value)
{
    if (!value) {
        sql += "NULL";
        return;
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    sql += "_utf8mb4 x'";
    // Unsigned bytes keep both indexes within 0 to 15: 0xE4 gives 'e' and then '4'. An empty text
    // becomes x'', which stays distinct from NULL.
    for (const unsigned char byte : *value) {
        sql += kDigits[byte >> 4];
        sql += kDigits[byte & 0xF];
    }
    sql += '\'';
}

bool tableExists(ado::ProviderSession& session, const std::string& quotedTable)
{
    // The query can return no rows, so it only tests whether the name resolves. Just the
    // no-such-table error means absence; any other is rethrown rather than taken for a missing
    // table.
    try {
        session.openQuery("SELECT 1 FROM " + quotedTable + " WHERE 1 = 0");
        return true;
    } catch (const ado::EOleException& error) {
        if (error.code() == ER_NO_SUCH_TABLE)
            return false;
        throw;
    }
}

void insertRows(ado::ProviderSession& session, const TableDefinition& definition, std::size_t count,
                const RowMaker& makeRow, const RowsWritten& progress)
{
    const std::string head = "INSERT INTO " + definition.table + " " + definition.columnList() + " VALUES ";
    std::string sql;
    ItemRow row;
    for (std::size_t i = 0; i < count; ++i) {
        if (progress && i > 0 && i % kRowsPerProgress == 0)
            progress(i);
        makeRow(i, row);
        // An empty buffer means a new statement, so it starts with the head; otherwise the row
        // joins the statement under way.
        sql += sql.empty() ? head + "(" : ",(";
        for (std::size_t c = 0; c < definition.columns.size(); ++c) {
            if (c > 0)
                sql += ',';
            appendLiteral(sql, c < row.values.size() ? row.values[c] : std::nullopt);
        }
        sql += ')';
        // The size is that of the SQL text, where each value byte takes two digits, and it is
        // tested after a whole row, so a statement can pass the limit by up to one row. The last
        // row flushes whatever remains; with a count of 0 nothing is sent.
        if (sql.size() >= kStatementBytes || i + 1 == count) {
            session.execute(sql);
            sql.clear();
        }
    }
}

} // namespace

std::string writeMariaItems(const ado::ConnectionString& settings, std::size_t count, const RowMaker& makeRow,
                            const TableOptions& options, Overwrite overwrite, const RowsWritten& progress)
{
    std::string database;
    try {
        database = ado::mariadb::ConnectParameters(settings).database();
        const std::unique_ptr<ado::ProviderSession> session
            = ado::ProviderRegistry::builtIn().find(settings.value("Provider").value_or("")).open(settings);
        const TableDefinition definition(options, '`');
        const bool exists = tableExists(*session, definition.table);
        if (exists && overwrite == Overwrite::No)
            throw GenDbError("the table '" + options.tableName + "' already exists in the database '" + database
                             + "'; use --force to replace it");

        // Only the name differs from the target, so columns and key are the same: "items" is built
        // as "items_itemload_new".
        TableOptions workOptions = options;
        workOptions.tableName = options.tableName + "_itemload_new";
        const TableDefinition work(workOptions, '`');
        TableOptions oldOptions = options;
        oldOptions.tableName = options.tableName + "_itemload_old";
        const TableDefinition old(oldOptions, '`');
        session->execute("DROP TABLE IF EXISTS " + work.table + ", " + old.table); // what an interrupted write left
        try {
            session->execute(work.createWithoutKey);
            insertRows(*session, work, count, makeRow, progress);
            if (progress)
                progress(count);
            if (!work.addKey.empty())
                session->execute(work.addKey);
            // Both renames stand in one statement, so other sessions never find the name without a
            // table.
            if (exists)
                session->execute("RENAME TABLE " + definition.table + " TO " + old.table + ", " + work.table + " TO "
                                 + definition.table);
            else
                session->execute("RENAME TABLE " + work.table + " TO " + definition.table);
        } catch (...) {
            // A failure of this cleanup is swallowed so that the throw below still passes on the
            // first error.
            try {
                session->execute("DROP TABLE IF EXISTS " + work.table);
            } catch (const ado::EOleException&) {
                // A table left over is dropped by the next write.
            }
            throw;
        }
        if (exists)
            session->execute("DROP TABLE " + old.table);
    } catch (const ado::EOleException& error) {
        throw GenDbError(error.what());
    }
    return database;
}

} // namespace gendb
