#include "WidthRules.h"

#include "DeclaredType.h"

#include "core/AsciiCase.h"
#include "core/Quoted.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace ado::sqlite {
namespace {

// Which numbering the pre-update hook uses, found out once on a table with a
// virtual column in the middle: its value after that column shows which.
struct Numbering {
    // True when the number counts the virtual columns too, false when it counts stored columns
    // only. Insert, new value and old value are kept apart because each is probed by itself.
    bool insertedByPlace = false;
    bool updatedByPlace = false;
    bool replacedByPlace = false;
    // Counted among the stored columns, yet the number of an INTEGER PRIMARY KEY's
    // place in the table gives the rowid, whichever column that number means.
    bool keyPlaceGivesRowid = false;
};

struct Probe {
    std::string inserted;
    std::string updated;
    std::string replaced;
};

// Copies the text, since the hook's value does not outlive the callback. A failed call and a NULL
// both give an empty string, which equals none of the values the probes look for.
std::string textAt(sqlite3* db, int index, bool replaced)
{
    sqlite3_value* value = nullptr;
    const int rc = replaced ? sqlite3_preupdate_old(db, index, &value) : sqlite3_preupdate_new(db, index, &value);
    const unsigned char* text = rc == SQLITE_OK && value ? sqlite3_value_text(value) : nullptr;
    return text ? reinterpret_cast<const char*>(text) : "";
}

void probeRow(void* self, sqlite3* db, int operation, const char*, const char*, sqlite3_int64, sqlite3_int64)
{
    auto& probe = *static_cast<Probe*>(self);
    // An insert has no old row to ask for, so only the update reads both sides.
    if (operation == SQLITE_INSERT) {
        probe.inserted = textAt(db, 1, false);
    } else if (operation == SQLITE_UPDATE) {
        probe.updated = textAt(db, 1, false);
        probe.replaced = textAt(db, 1, true);
    }
}

// The values the hook gives at number 1 for an insert and an update of `table`.
Probe probeTable(const char* table, const char* insert)
{
    sqlite3* raw = nullptr;
    sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    const DatabaseHandle db(raw);
    sqlite3_exec(raw, table, nullptr, nullptr, nullptr);
    Probe probe;
    sqlite3_preupdate_hook(raw, &probeRow, &probe);
    sqlite3_exec(raw, insert, nullptr, nullptr, nullptr);
    sqlite3_exec(raw, "UPDATE p SET b = 'C'", nullptr, nullptr, nullptr);
    // The hook holds the address of the local `probe`, so it is taken off before the function
    // ends.
    sqlite3_preupdate_hook(raw, nullptr, nullptr);
    return probe;
}

Numbering probeNumbering(bool withoutRowid)
{
    // Counted among the stored columns, number 1 is b; by place it is the virtual v.
    const Probe order = probeTable(withoutRowid ? "CREATE TABLE p(a PRIMARY KEY, v AS (a || 'v'), b) WITHOUT ROWID"
                                                : "CREATE TABLE p(a, v AS (a || 'v'), b)",
                                   "INSERT INTO p(a, b) VALUES ('A', 'B')");
    // The update turns b from 'B' into 'C'. Counting stored columns, number 1 thus gives 'B' on
    // insert, then 'C' as the new and 'B' as the old value; any other answer, such as 'Av', is
    // taken as numbering by place.
    Numbering numbering{order.inserted != "B", order.updated != "C", order.replaced != "B", false};
    if (!withoutRowid) {
        // Here the key's place in the table is 1, and b is number 1 among the stored columns.
        const Probe key = probeTable("CREATE TABLE p(v AS (b || 'v'), id INTEGER PRIMARY KEY, b)",
                                     "INSERT INTO p(id, b) VALUES (7, 'B')");
        // In stored order number 1 should give 'B'; getting 7, the rowid, shows that the key's
        // place took precedence. One of the three readings is enough to set the flag for the table
        // kind.
        numbering.keyPlaceGivesRowid = key.inserted == "7" || key.updated == "7" || key.replaced == "7";
    }
    return numbering;
}

const Numbering& numbering(bool withoutRowid)
{
    // A function-local static: the first call probes both kinds of table, later calls only look
    // up, and C++ makes the initialization safe between threads.
    static const std::array<Numbering, 2> found{probeNumbering(false), probeNumbering(true)};
    return found[withoutRowid ? 1 : 0];
}

// For b in p(a, v, b), with v virtual, `place` is 2 and `stored` is 1; each operation takes the
// one its own probe found.
HookIndex hookIndex(const Numbering& numbering, int place, int stored)
{
    return {numbering.insertedByPlace ? place : stored, numbering.updatedByPlace ? place : stored,
            numbering.replacedByPlace ? place : stored};
}

bool sameName(std::string_view a, std::string_view b)
{
    return core::sameTextAscii(a, b);
}

std::string columnText(sqlite3_stmt* statement, int column)
{
    const unsigned char* text = sqlite3_column_text(statement, column);
    return text ? reinterpret_cast<const char*>(text) : "";
}

bool hasKeyIndex(const Database& database, sqlite3_stmt* keyIndex, const WrittenTable& table)
{
    sqlite3_reset(keyIndex);
    sqlite3_bind_text(keyIndex, 1, table.schema.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(keyIndex, 2, table.name.c_str(), -1, SQLITE_STATIC);
    const int rc = sqlite3_step(keyIndex);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE)
        database.fail(rc, {}, Intent::Change);
    return rc == SQLITE_ROW;
}

// pragma_table_xinfo's "hidden": a virtual generated column is not stored; a stored one is.
constexpr int kVirtualGenerated = 2;
constexpr int kStoredGenerated = 3;

} // namespace

// 0 means there is no width to check, and callers skip such a column. A null type is read as an
// empty one.
std::uint32_t declaredWidth(const char* declaredType)
{
    const ColumnType declared = columnTypeFromDeclared(declaredType ? declaredType : "");
    return declared.type == ds::FieldType::WideString ? declared.size : 0;
}

namespace {

// The table's columns as the statement's writes concern them.
struct TableColumns {
    std::vector<std::string> names; // every column, by its place
    std::vector<std::pair<int, std::size_t>> keys; // (place in the key, index into keyNames)
    int keyPlace = -1; // of the last key column
};

void bindTable(sqlite3_stmt* statement, const WrittenTable& written)
{
    sqlite3_reset(statement);
    sqlite3_bind_text(statement, 1, written.schema.c_str(), -1, SQLITE_STATIC);
    sqlite3_bind_text(statement, 2, written.name.c_str(), -1, SQLITE_STATIC);
}

// The width columns that the writes to `written` set, and its key columns, into `rules`.
TableColumns readColumns(const Database& database, sqlite3_stmt* columns, const WrittenTable& written,
                         const Numbering& hook, TableRules& rules)
{
    bindTable(columns, written);
    TableColumns table;
    int stored = 0;
    int rc;
    while ((rc = sqlite3_step(columns)) == SQLITE_ROW) {
        const int place = sqlite3_column_int(columns, 0);
        const std::string name = columnText(columns, 1);
        const std::string type = columnText(columns, 2);
        const int inKey = sqlite3_column_int(columns, 3);
        const int hidden = sqlite3_column_int(columns, 4);
        table.names.push_back(name);
        if (hidden == kVirtualGenerated)
            continue;
        const HookIndex index = hookIndex(hook, place, stored++);
        if (inKey > 0) {
            table.keys.emplace_back(inKey, rules.keyNames.size());
            rules.keyNames.push_back(name);
            rules.keyIndexes.push_back(index);
            table.keyPlace = place;
        }
        const std::uint32_t width = declaredWidth(type.c_str());
        if (width == 0)
            continue;
        const bool updated = hidden == kStoredGenerated
            || std::any_of(written.updates.begin(), written.updates.end(),
                           [&](const std::string& set) { return sameName(set, name); });
        if (!written.inserts && !updated)
            continue;
        if (written.inserts)
            rules.onInsert.push_back(rules.columns.size());
        if (updated)
            rules.onUpdate.push_back(rules.columns.size());
        rules.columns.push_back({name, width, index});
    }
    if (rc != SQLITE_DONE)
        database.fail(rc, {}, Intent::Change);
    return table;
}

// How a row of the table is found again after the statement: a WITHOUT ROWID
// table's key in its declared order, else the rowid under a name no column took.
void chooseRowFinder(const Database& database, sqlite3_stmt* keyIndex, const WrittenTable& written,
                     const Numbering& hook, const TableColumns& table, TableRules& rules)
{
    if (rules.withoutRowid) {
        std::vector<std::pair<int, std::size_t>> keys = table.keys;
        std::sort(keys.begin(), keys.end());
        TableRules ordered = rules;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            ordered.keyNames[i] = rules.keyNames[keys[i].second];
            ordered.keyIndexes[i] = rules.keyIndexes[keys[i].second];
        }
        rules = std::move(ordered);
        return;
    }
    // An INTEGER PRIMARY KEY is the rowid itself.
    const bool keyIsRowid = table.keys.size() == 1 && !hasKeyIndex(database, keyIndex, written);
    if (hook.keyPlaceGivesRowid && keyIsRowid)
        for (WidthColumn& column : rules.columns)
            column.readable = column.index.inserted != table.keyPlace && column.index.updated != table.keyPlace
                && column.index.replaced != table.keyPlace;
    rules.keyNames.clear();
    rules.keyIndexes.clear();
    for (const char* alias : {"rowid", "_rowid_", "oid"})
        if (std::none_of(table.names.begin(), table.names.end(),
                         [&](const std::string& n) { return sameName(n, alias); })) {
            rules.rowidName = alias;
            break;
        }
    if (rules.rowidName.empty() && keyIsRowid)
        rules.rowidName = core::doubleQuoted(table.names[std::size_t(table.keyPlace)]);
}

} // namespace

std::vector<TableRules> widthRules(const Database& database, const Writes& writes)
{
    std::vector<TableRules> found;
    StatementHandle kind = database.prepare("SELECT wr FROM pragma_table_list WHERE schema = ?1 AND name = ?2"
                                            " AND type = 'table'",
                                            Intent::Change);
    StatementHandle columns = database.prepare(
        "SELECT cid, name, type, pk, hidden FROM pragma_table_xinfo(?2, ?1) ORDER BY cid", Intent::Change);
    // A primary key of a rowid table that is not the rowid has an index of its own
    // (INTEGER PRIMARY KEY DESC, for one, is not the rowid).
    StatementHandle keyIndex
        = database.prepare("SELECT 1 FROM pragma_index_list(?2, ?1) WHERE origin = 'pk'", Intent::Change);
    for (const WrittenTable& written : writes.tables) {
        bindTable(kind.get(), written);
        if (sqlite3_step(kind.get()) != SQLITE_ROW)
            continue; // a view written through its triggers, or a virtual table
        TableRules rules{written.schema, written.name, sqlite3_column_int(kind.get(), 0) != 0, {}, {}, {}, {}, {}, {}};
        const Numbering& hook = numbering(rules.withoutRowid);
        const TableColumns table = readColumns(database, columns.get(), written, hook, rules);
        if (rules.columns.empty())
            continue;
        chooseRowFinder(database, keyIndex.get(), written, hook, table, rules);
        found.push_back(std::move(rules));
    }
    return found;
}

} // namespace ado::sqlite
