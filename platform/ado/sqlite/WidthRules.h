#pragma once
#include "Database.h"
#include "WrittenTables.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace ado::sqlite {

// Where the pre-update hook finds a column's value in a row being written: the
// number it goes by in an inserted row, in an updated row, and in the row an
// update replaces. SQLite numbers them by the column's place in the table, or
// among the stored columns only (without virtual generated ones), and which
// depends on its version, on the table having a rowid, and on new or old.
struct HookIndex {
    int inserted = 0;
    int updated = 0;
    int replaced = 0;
};

// A text column declared with a width (varchar(n), ...): no value written into
// it may be longer.
struct WidthColumn {
    std::string name;
    std::uint32_t width = 0;
    HookIndex index;
    // False where this SQLite's hook gives the rowid instead of the value (the
    // column stands, among the stored ones, at the place an INTEGER PRIMARY KEY
    // after a virtual column has in the table): its value is read afterwards.
    bool readable = true;
};

// The columns of one written table that a change is held to.
struct TableRules {
    std::string schema;
    std::string name;
    bool withoutRowid = false;
    std::vector<WidthColumn> columns;
    std::vector<std::size_t> onInsert; // the columns checked in an inserted row: all of them
    std::vector<std::size_t> onUpdate; // in an updated row: those set, and the stored generated ones
    // What finds a row again after the statement: the rowid under a name no
    // column has taken (empty when every one is taken), or a WITHOUT ROWID
    // table's primary key columns.
    std::string rowidName;
    std::vector<std::string> keyNames;
    std::vector<HookIndex> keyIndexes;
};

// The rules of the tables in `writes` that have a width column among those written.
std::vector<TableRules> widthRules(const Database& database, const Writes& writes);

// A column's declared width, 0 for a column that has none.
std::uint32_t declaredWidth(const char* declaredType);

} // namespace ado::sqlite
