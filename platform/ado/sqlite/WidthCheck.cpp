#include "WidthCheck.h"

#include "StoredLength.h"
#include "WidthRules.h"
#include "WidthWatch.h"
#include "WriteScope.h"
#include "WrittenTables.h"

#include "core/Quoted.h"

#include <optional>
#include <string>
#include <vector>

namespace ado::sqlite {
namespace {

StatementHandle prepareRecording(const Database& database, std::string_view sql, Writes& writes)
{
    WriteRecorder recorder(database.handle());
    StatementHandle statement = database.prepare(sql, Intent::Change);
    writes = std::move(recorder.writes);
    return statement;
}

std::int64_t stepToEnd(const Database& database, sqlite3_stmt* statement, std::string_view sql)
{
    sqlite3* db = database.handle();
    const sqlite3_int64 before = sqlite3_total_changes64(db);
    int rc = SQLITE_ROW;
    while (rc == SQLITE_ROW)
        rc = sqlite3_step(statement);
    if (rc != SQLITE_DONE)
        throw database.error(rc, sql, Intent::Change);
    // sqlite3_changes64 keeps the count of the last data change, so a statement
    // that changed nothing (DDL, a SELECT) must not report it.
    return sqlite3_total_changes64(db) == before ? 0 : sqlite3_changes64(db);
}

std::string widthMessage(const std::string& table, const std::string& column, std::size_t length, std::uint32_t width)
{
    return "The value of '" + column + "' is " + std::to_string(length) + " characters long; the column '" + table + "."
        + column + "' holds at most " + std::to_string(width) + ".";
}

// A column ALTER TABLE ADD COLUMN gives a table: every row holds its default.
class AddedColumns {
public:
    AddedColumns(const Database& database, const std::vector<WrittenTable>& altered) : database_(database)
    {
        for (const WrittenTable& table : altered)
            before_.push_back({table.schema, table.name, columnCount(table)});
    }

    // The first added column whose default is longer than its width, in a table with rows.
    std::optional<std::string> violation() const
    {
        for (const Table& table : before_) {
            StatementHandle columns = columnList(table.schema, table.name);
            int count = 0;
            std::string name;
            std::uint32_t width = 0;
            while (sqlite3_step(columns.get()) == SQLITE_ROW) {
                if (count++ == table.columns) { // the one after the old ones
                    name = reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 0));
                    width = sqlite3_column_int(columns.get(), 2) == 0
                        ? declaredWidth(reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 1)))
                        : 0; // a generated column stores nothing
                }
            }
            if (count != table.columns + 1 || width == 0)
                continue;
            StatementHandle row
                = database_.prepare("SELECT " + core::doubleQuoted(name) + " FROM " + core::doubleQuoted(table.schema)
                                        + "." + core::doubleQuoted(table.name) + " LIMIT 1",
                                    Intent::Change);
            if (sqlite3_step(row.get()) != SQLITE_ROW)
                continue;
            sqlite3_value* value = sqlite3_column_value(row.get(), 0);
            if (sqlite3_value_type(value) == SQLITE_NULL)
                continue;
            if (const std::size_t length = storedLength(value); length > width)
                return widthMessage(table.name, name, length, width);
        }
        return std::nullopt;
    }

private:
    struct Table {
        std::string schema;
        std::string name;
        int columns;
    };

    StatementHandle columnList(const std::string& schema, const std::string& name) const
    {
        StatementHandle columns = database_.prepare(
            "SELECT name, type, hidden FROM pragma_table_xinfo(?2, ?1) ORDER BY cid", Intent::Change);
        sqlite3_bind_text(columns.get(), 1, schema.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(columns.get(), 2, name.c_str(), -1, SQLITE_TRANSIENT);
        return columns;
    }
    int columnCount(const WrittenTable& table) const
    {
        StatementHandle columns = columnList(table.schema, table.name);
        int count = 0;
        while (sqlite3_step(columns.get()) == SQLITE_ROW)
            ++count;
        return count;
    }

    const Database& database_;
    std::vector<Table> before_;
};

} // namespace

std::int64_t runCheckingWidths(Database& database, std::string_view sql)
{
    Writes writes;
    StatementHandle statement = prepareRecording(database, sql, writes);
    // A statement that writes no rows is ended whole by SQLite itself: in autocommit
    // mode its failure (a busy commit included) rolls it back, and it waits for
    // its locks as the write lock is taken first.
    if (!writes.any())
        return stepToEnd(database, statement.get(), sql);

    WriteScope scope(database, sql);
    // Prepared again now that the write lock keeps the schema from changing under the check.
    if (scope.ownsTransaction())
        statement = prepareRecording(database, sql, writes);
    const std::vector<TableRules> rules = widthRules(database, writes);
    const AddedColumns added(database, writes.altered);
    std::int64_t changed = 0;
    std::optional<WidthViolation> violation;
    if (rules.empty()) {
        changed = stepToEnd(database, statement.get(), sql);
    } else {
        const WidthWatch watch(database, rules);
        changed = stepToEnd(database, statement.get(), sql);
        // Prepared again while it ran (another program changed the tables): the rules may not fit it.
        if (sqlite3_stmt_status(statement.get(), SQLITE_STMTSTATUS_REPREPARE, 0) != 0)
            throw EOleException(ErrorKind::Locked,
                                "The database '" + database.path()
                                    + "' was changed by another program while the statement ran; nothing was changed.",
                                std::string(sql), {SQLITE_SCHEMA});
        statement.reset();
        violation = watch.violation();
    }
    if (violation)
        throw EOleException(
            ErrorKind::ChangeRefused,
            widthMessage(violation->table->name, violation->column->name, violation->length, violation->column->width),
            std::string(sql), {SQLITE_CONSTRAINT_CHECK});
    if (const std::optional<std::string> tooLong = added.violation())
        throw EOleException(ErrorKind::ChangeRefused, *tooLong, std::string(sql), {SQLITE_CONSTRAINT_CHECK});
    scope.commit();
    return changed;
}

} // namespace ado::sqlite
