#include "PlainRead.h"

#include "ado/OleException.h"
#include "ado/SqlTail.h"

#include "core/AsciiCase.h"
#include "core/NumberText.h"

namespace ado::mariadb {
namespace {

std::string quotedName(std::string_view name)
{
    std::string quoted = "`";
    for (const char c : name) {
        quoted += c;
        if (c == '`')
            quoted += '`';
    }
    return quoted + "`";
}

std::uint64_t number(const std::optional<std::string>& text)
{
    std::uint64_t value = 0;
    return text && core::parseNumber(*text, value) ? value : 0;
}

} // namespace

std::string PlainRead::rangeSql(const std::string& first, const std::string& end) const
{
    std::string sql = selection;
    if (!first.empty() || !end.empty()) {
        sql += " WHERE ";
        if (!first.empty())
            sql += key + " >= " + first;
        if (!first.empty() && !end.empty())
            sql += " AND ";
        if (!end.empty())
            sql += key + " < " + end;
    }
    return sql + " ORDER BY " + key;
}

std::optional<PlainRead> plainRead(ServerConnection& session, const std::string& sql,
                                   const ServerConnection::Described& described)
{
    const std::optional<TableTail> tail = tableTail(sql);
    // The name the text ends in must be the columns' table: a view of it has a name of its own.
    if (!tail || described.table.empty() || !core::sameTextAscii(tail->table, described.table)
        || (!tail->schema.empty() && !core::sameTextAscii(tail->schema, described.schema)))
        return std::nullopt;
    try {
        const TextRows table = session.rows(
            "SELECT t.ENGINE, t.TABLE_TYPE, t.DATA_LENGTH, t.TABLE_ROWS, k.COLUMN_NAME, c.DATA_TYPE,"
            " c.CHARACTER_SET_NAME, c.COLLATION_NAME,"
            " (SELECT COUNT(*) FROM information_schema.STATISTICS p WHERE p.TABLE_SCHEMA = t.TABLE_SCHEMA"
            " AND p.TABLE_NAME = t.TABLE_NAME AND p.INDEX_NAME = 'PRIMARY')"
            " FROM information_schema.TABLES t"
            " LEFT JOIN information_schema.STATISTICS k ON k.TABLE_SCHEMA = t.TABLE_SCHEMA"
            " AND k.TABLE_NAME = t.TABLE_NAME AND k.INDEX_NAME = 'PRIMARY' AND k.SEQ_IN_INDEX = 1"
            " LEFT JOIN information_schema.COLUMNS c ON c.TABLE_SCHEMA = t.TABLE_SCHEMA"
            " AND c.TABLE_NAME = t.TABLE_NAME AND c.COLUMN_NAME = k.COLUMN_NAME"
            " WHERE t.TABLE_SCHEMA = "
            + session.quoted(described.schema) + " AND t.TABLE_NAME = " + session.quoted(described.table));
        // InnoDB alone reads in one consistent snapshot on every connection; a key of one column.
        if (table.size() != 1 || table[0].size() != 9 || table[0][0] != "InnoDB" || table[0][1] != "BASE TABLE"
            || !table[0][4] || table[0][8] != "1")
            return std::nullopt;
        const auto& row = table[0];
        PlainRead read;
        read.table = quotedName(described.schema) + "." + quotedName(described.table);
        read.key = quotedName(*row[4]);
        read.keyType = row[5].value_or("");
        read.keyCharset = row[6].value_or("");
        read.keyCollation = row[7].value_or("");
        read.selection = sql.substr(0, tail->end);
        read.bytes = number(row[2]);
        read.rows = number(row[3]);
        return read;
    } catch (const EOleException&) {
        return std::nullopt; // read the usual way, which reports what is wrong
    }
}

bool scansWhole(ServerConnection& session, const std::string& sql)
{
    try {
        // One row: id, select_type, table, type, possible_keys, key, key_len, ref, rows, Extra. A scan
        // of the whole table (ALL, not of an index, whose order is another) with nothing besides.
        const TextRows plan = session.rows("EXPLAIN " + sql);
        return plan.size() == 1 && plan[0].size() >= 10 && plan[0][3] == "ALL" && !plan[0][5]
            && (!plan[0][9] || plan[0][9]->empty());
    } catch (const EOleException&) {
        return false;
    }
}

} // namespace ado::mariadb
