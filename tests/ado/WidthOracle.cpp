/*
 * Opens SQLite files directly and turns their content into text that tests can compare. Both
 * exported functions pass their SQL through one helper that returns each cell as a string. The
 * first walks the schema and dumps a whole file; the second runs the same query on a before and an
 * after file and reports over-wide values that differ.
 */
#include "WidthOracle.h"

#include "TestDatabase.h"

#include <set>

namespace adotest {
namespace {

std::vector<std::vector<std::string>> rows(sqlite3* db, const std::string& sql)
{
    std::vector<std::vector<std::string>> result;
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        return result; // a table or column that is not there has no rows
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(statement); ++i) {
            // SQLite returns a null pointer for SQL NULL, from which no std::string may be built;
            // gainedTooLong looks for the marker used instead.
            const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, i));
            row.emplace_back(text ? text : "<null>");
        }
        result.push_back(std::move(row));
    }
    sqlite3_finalize(statement);
    return result;
}

std::string quotedName(const std::string& name)
{
    return "\"" + name + "\"";
}

} // namespace

std::string databaseDump(const std::filesystem::path& file)
{
    DirectConnection db(file);
    std::string dump;
    const char* const kTables = "select s.name, s.sql, l.wr from sqlite_schema s join pragma_table_list l"
                                " on l.schema = 'main' and l.name = s.name where s.type = 'table' order by s.name";
    for (const auto& table : rows(db.handle(), kTables)) {
        dump += table[1] + "\n";
        // A WITHOUT ROWID table (wr is 1) has no _rowid_ to select. quote() turns NULL into text,
        // since one NULL operand would make the whole || chain NULL; a row reads like 1,'x',NULL.
        std::string values = table[2] == "1" ? "''" : "quote(_rowid_)";
        for (const auto& column : rows(db.handle(), "select name from pragma_table_xinfo('" + table[0] + "')"))
            values += " || ',' || quote(" + quotedName(column[0]) + ")";
        // Sorting by the built text makes the dump independent of storage order, so rowid 10 comes
        // before rowid 2.
        for (const auto& row : rows(db.handle(), "select " + values + " from " + quotedName(table[0]) + " order by 1"))
            dump += "  " + row[0] + "\n";
    }
    return dump;
}

std::vector<std::string> gainedTooLong(const std::filesystem::path& before, const std::filesystem::path& after,
                                       const std::vector<DeclaredWidth>& widths,
                                       const std::map<std::string, std::string>& keyOf)
{
    DirectConnection was(before);
    DirectConnection is(after);
    std::vector<std::string> gained;
    for (const DeclaredWidth& declared : widths) {
        const std::string key = keyOf.at(declared.table);
        const std::string column = quotedName(declared.column);
        const std::string query
            = "select " + key + ", quote(" + column + "), length(" + column + ") from " + quotedName(declared.table);
        std::map<std::string, std::string> old;
        for (const auto& row : rows(was.handle(), query))
            old[row[0]] = row[1];
        for (const auto& row : rows(is.handle(), query)) {
            // length() of NULL is NULL, which std::stoul could not parse, so this test must come
            // first.
            if (row[2] == "<null>" || std::stoul(row[2]) <= declared.width)
                continue;
            const auto previous = old.find(row[0]);
            if (previous == old.end() || previous->second != row[1])
                gained.push_back(declared.table + "." + declared.column + " = " + row[1] + " in row " + row[0]);
        }
    }
    return gained;
}

} // namespace adotest
