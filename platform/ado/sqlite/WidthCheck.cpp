#include "WidthCheck.h"

#include "DeclaredType.h"
#include "WriteScope.h"

#include "core/CodePage.h"
#include "core/Quoted.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace ado::sqlite {
namespace {

// What a statement writes, as the authorizer reports it while the statement
// (with the triggers it fires) is prepared.
struct WrittenTable {
    std::string schema;
    std::string name;
    bool allColumns = false; // inserted rows: every column is written
    std::vector<std::string> columns;
};

class WriteRecorder {
public:
    explicit WriteRecorder(sqlite3* db) : db_(db) { sqlite3_set_authorizer(db_, &WriteRecorder::record, this); }
    ~WriteRecorder() { sqlite3_set_authorizer(db_, nullptr, nullptr); }
    WriteRecorder(const WriteRecorder&) = delete;
    WriteRecorder& operator=(const WriteRecorder&) = delete;

    std::vector<WrittenTable> tables;

private:
    static int record(void* self, int action, const char* table, const char* column, const char* schema, const char*)
    {
        if ((action != SQLITE_INSERT && action != SQLITE_UPDATE) || !table || !schema
            || std::strncmp(table, "sqlite_", 7) == 0)
            return SQLITE_OK;
        WrittenTable& written = static_cast<WriteRecorder*>(self)->tableOf(schema, table);
        if (action == SQLITE_INSERT)
            written.allColumns = true;
        else if (column && std::find(written.columns.begin(), written.columns.end(), column) == written.columns.end())
            written.columns.emplace_back(column);
        return SQLITE_OK;
    }

    WrittenTable& tableOf(const char* schema, const char* name)
    {
        for (WrittenTable& table : tables)
            if (table.schema == schema && table.name == name)
                return table;
        return tables.emplace_back(WrittenTable{schema, name, false, {}});
    }

    sqlite3* db_;
};

struct WidthColumn {
    std::string name;
    std::uint32_t width;
};

// A written table whose written columns include some declared with a width.
struct CheckedTable {
    std::string schema;
    std::string name;
    bool withoutRowid = false; // such tables report no changed rows; all of their rows are checked
    std::vector<WidthColumn> columns;
    std::vector<sqlite3_int64> changedRows;
};

std::vector<CheckedTable> checkedTables(const Database& database, const std::vector<WrittenTable>& written)
{
    std::vector<CheckedTable> checked;
    for (const WrittenTable& table : written) {
        CheckedTable entry{table.schema, table.name, false, {}, {}};
        StatementHandle columns = database.prepare("SELECT name, type FROM pragma_table_info(?1, ?2)");
        sqlite3_bind_text(columns.get(), 1, table.name.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(columns.get(), 2, table.schema.c_str(), -1, SQLITE_STATIC);
        int rc;
        while ((rc = sqlite3_step(columns.get())) == SQLITE_ROW) {
            const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 0));
            const auto* type = reinterpret_cast<const char*>(sqlite3_column_text(columns.get(), 1));
            if (!name)
                continue;
            const ColumnType declared = columnTypeFromDeclared(type ? type : "");
            if (declared.type != ds::FieldType::WideString || declared.size == 0)
                continue;
            if (table.allColumns || std::find(table.columns.begin(), table.columns.end(), name) != table.columns.end())
                entry.columns.push_back({name, declared.size});
        }
        if (rc != SQLITE_DONE)
            database.fail(rc, {});
        if (entry.columns.empty())
            continue;
        StatementHandle kind = database.prepare("SELECT wr FROM pragma_table_list WHERE schema = ?1 AND name = ?2");
        sqlite3_bind_text(kind.get(), 1, table.schema.c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_text(kind.get(), 2, table.name.c_str(), -1, SQLITE_STATIC);
        entry.withoutRowid = sqlite3_step(kind.get()) == SQLITE_ROW && sqlite3_column_int(kind.get(), 0) != 0;
        checked.push_back(std::move(entry));
    }
    return checked;
}

// Collects the rowids of the rows a statement changes in the checked tables.
class ChangedRows {
public:
    ChangedRows(sqlite3* db, std::vector<CheckedTable>& tables) : db_(db), tables_(tables)
    {
        sqlite3_update_hook(db_, &ChangedRows::changed, this);
    }
    ~ChangedRows() { sqlite3_update_hook(db_, nullptr, nullptr); }
    ChangedRows(const ChangedRows&) = delete;
    ChangedRows& operator=(const ChangedRows&) = delete;

private:
    static void changed(void* self, int operation, const char* schema, const char* table, sqlite3_int64 rowid)
    {
        if (operation == SQLITE_DELETE)
            return;
        for (CheckedTable& checked : static_cast<ChangedRows*>(self)->tables_)
            if (checked.name == table && checked.schema == schema) {
                checked.changedRows.push_back(rowid);
                return;
            }
    }

    sqlite3* db_;
    std::vector<CheckedTable>& tables_;
};

// Characters of a value as it is stored: text in code points, numbers in their text form, blobs in bytes.
std::size_t storedLength(sqlite3_value* value)
{
    const std::size_t bytes = std::size_t(sqlite3_value_bytes(value));
    if (sqlite3_value_type(value) != SQLITE_TEXT)
        return bytes;
    const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    return text ? core::utf8Length({text, bytes}) : bytes;
}

struct Violation {
    const CheckedTable* table = nullptr;
    const WidthColumn* column = nullptr;
    std::size_t length = 0;
};

// The first value longer than its width in the rows `statement` returns, whose
// columns are the checked ones from `first` on; `wanted` says which rows count.
template <class Wanted>
bool findViolation(const Database& database, const CheckedTable& table, sqlite3_stmt* statement, int first,
                   Wanted&& wanted, Violation& violation)
{
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        if (!wanted(statement))
            continue;
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            sqlite3_value* value = sqlite3_column_value(statement, first + int(c));
            const std::uint32_t width = table.columns[c].width;
            // No more bytes than the width means no more characters either.
            if (sqlite3_value_type(value) == SQLITE_NULL || std::size_t(sqlite3_value_bytes(value)) <= width)
                continue;
            const std::size_t length = storedLength(value);
            if (length > width) {
                violation = {&table, &table.columns[c], length};
                return true;
            }
        }
    }
    if (rc != SQLITE_DONE)
        database.fail(rc, {});
    return false;
}

bool findViolation(const Database& database, CheckedTable& table, Violation& violation)
{
    std::string columns;
    for (const WidthColumn& column : table.columns)
        columns += ", " + core::doubleQuoted(column.name);
    const std::string from = " FROM " + core::doubleQuoted(table.schema) + "." + core::doubleQuoted(table.name);
    if (table.withoutRowid) {
        StatementHandle all = database.prepare("SELECT 0" + columns + from);
        return findViolation(
            database, table, all.get(), 1, [](sqlite3_stmt*) { return true; }, violation);
    }
    std::vector<sqlite3_int64>& rows = table.changedRows;
    if (rows.empty())
        return false;
    if (!std::is_sorted(rows.begin(), rows.end()))
        std::sort(rows.begin(), rows.end());
    // One pass over the changed range in rowid order, keeping the rows that changed.
    StatementHandle range
        = database.prepare("SELECT rowid" + columns + from + " WHERE rowid BETWEEN ?1 AND ?2 ORDER BY rowid");
    sqlite3_bind_int64(range.get(), 1, rows.front());
    sqlite3_bind_int64(range.get(), 2, rows.back());
    auto next = rows.begin();
    const auto changed = [&](sqlite3_stmt* statement) {
        const sqlite3_int64 rowid = sqlite3_column_int64(statement, 0);
        while (next != rows.end() && *next < rowid)
            ++next;
        return next != rows.end() && *next == rowid;
    };
    return findViolation(database, table, range.get(), 1, changed, violation);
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

} // namespace

std::int64_t runCheckingWidths(Database& database, std::string_view sql)
{
    const auto prepare = [&](std::vector<WrittenTable>& written) {
        WriteRecorder recorder(database.handle());
        StatementHandle statement = database.prepare(sql, Intent::Change);
        written = std::move(recorder.tables);
        return statement;
    };
    std::vector<WrittenTable> written;
    StatementHandle statement = prepare(written);
    // In autocommit mode a failed statement is rolled back as a whole by SQLite itself.
    if (written.empty())
        return stepToEnd(database, statement.get(), sql);

    WriteScope scope(database, sql);
    // Prepared again now that the write lock keeps the schema from changing under the check.
    if (scope.ownsTransaction())
        statement = prepare(written);
    std::vector<CheckedTable> tables = checkedTables(database, written);
    std::int64_t changed = 0;
    {
        ChangedRows rows(database.handle(), tables);
        changed = stepToEnd(database, statement.get(), sql);
    }
    statement.reset();
    for (CheckedTable& table : tables) {
        Violation violation;
        if (findViolation(database, table, violation))
            throw EOleException("The value of '" + violation.column->name + "' is " + std::to_string(violation.length)
                                    + " characters long; the column '" + table.name + "." + violation.column->name
                                    + "' holds at most " + std::to_string(violation.column->width) + ".",
                                SQLITE_CONSTRAINT_CHECK, std::string(sql));
    }
    scope.commit();
    return changed;
}

} // namespace ado::sqlite
