#include "WrittenTables.h"

#include <algorithm>
#include <cstring>

namespace ado::sqlite {
namespace {

WrittenTable& tableOf(std::vector<WrittenTable>& tables, const char* schema, const char* name)
{
    for (WrittenTable& table : tables)
        if (table.schema == schema && table.name == name)
            return table;
    return tables.emplace_back(WrittenTable{schema, name, false, {}});
}

// SQLite's own tables (the schema, sequences, statistics) hold no declared widths.
bool isInternal(const char* table)
{
    return std::strncmp(table, "sqlite_", 7) == 0;
}

} // namespace

int WriteRecorder::record(void* self, int action, const char* first, const char* second, const char* schema,
                          const char*)
{
    Writes& writes = static_cast<WriteRecorder*>(self)->writes;
    switch (action) {
    case SQLITE_INSERT:
    case SQLITE_UPDATE: {
        // first: the table; second: the column updated; schema: its database
        if (!first || !schema || isInternal(first))
            break;
        WrittenTable& table = tableOf(writes.tables, schema, first);
        if (action == SQLITE_INSERT)
            table.inserts = true;
        else if (second && std::find(table.updates.begin(), table.updates.end(), second) == table.updates.end())
            table.updates.emplace_back(second);
        break;
    }
    case SQLITE_ALTER_TABLE: // first: the database; second: the table
        if (first && second && !isInternal(second))
            tableOf(writes.altered, first, second);
        break;
    default: break;
    }
    return SQLITE_OK;
}

} // namespace ado::sqlite
