#include "PlainRead.h"

#include "ado/SqlTail.h"

#include "core/AsciiCase.h"

#include <algorithm>
#include <array>
#include <vector>

namespace ado::sqlite {
namespace {

struct Instruction {
    std::string opcode;
    std::int64_t p1 = 0;
    std::int64_t p2 = 0;
    std::int64_t p3 = 0;
};

// What a read of a table's columns is made of, and no more: no function, no
// comparison, no sorter, no second cursor.
constexpr std::array<std::string_view, 11> kScanOpcodes = {
    "Init", "Goto", "Transaction", "OpenRead", "Rewind", "Column", "Rowid", "RealAffinity", "ResultRow", "Next", "Halt",
};
// A range of rowids adds a seek to its first and a test against its last.
constexpr std::array<std::string_view, 4> kRangeOpcodes = {"SeekGE", "Variable", "Gt", "MustBeInt"};

// The program SQLite makes of `sql` on `database`; nothing when it does not prepare.
// Read without the connection's error reporting: a statement that is no plain
// read is simply read the usual way.
std::optional<std::vector<Instruction>> program(const Database& database, std::string_view sql)
{
    const std::string text = "EXPLAIN " + std::string(sql);
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(database.handle(), text.c_str(), int(text.size()), &raw, nullptr);
    const StatementHandle statement(raw);
    if (prepared != SQLITE_OK || !statement)
        return std::nullopt;
    std::vector<Instruction> instructions;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(raw)) == SQLITE_ROW) {
        const auto* opcode = reinterpret_cast<const char*>(sqlite3_column_text(raw, 1));
        instructions.push_back({opcode ? opcode : "", sqlite3_column_int64(raw, 2), sqlite3_column_int64(raw, 3),
                                sqlite3_column_int64(raw, 4)});
    }
    if (rc != SQLITE_DONE)
        return std::nullopt;
    return instructions;
}

template <std::size_t N> bool among(std::string_view opcode, const std::array<std::string_view, N>& opcodes)
{
    return std::find(opcodes.begin(), opcodes.end(), opcode) != opcodes.end();
}

// The root page of the one b-tree of the main database the program reads, when
// it is made only of a table read's instructions (and of a range's, if allowed).
std::optional<std::uint32_t> readRoot(const std::vector<Instruction>& program, bool range)
{
    std::optional<std::uint32_t> root;
    for (const Instruction& instruction : program) {
        if (!among(instruction.opcode, kScanOpcodes) && !(range && among(instruction.opcode, kRangeOpcodes)))
            return std::nullopt;
        if (instruction.opcode == "Transaction" && instruction.p1 != 0)
            return std::nullopt; // another database than the main one
        if (instruction.opcode == "OpenRead") {
            if (root || instruction.p3 != 0 || instruction.p2 < 2 || instruction.p2 > UINT32_MAX)
                return std::nullopt;
            root = std::uint32_t(instruction.p2);
        }
    }
    return root;
}

// One row of one column from a statement with its text bound to ?1 (and ?2).
std::optional<std::string> queryText(const Database& database, const char* sql, std::string_view first,
                                     std::string_view second = {})
{
    sqlite3_stmt* raw = nullptr;
    const int prepared = sqlite3_prepare_v2(database.handle(), sql, -1, &raw, nullptr);
    const StatementHandle statement(raw);
    if (prepared != SQLITE_OK || !statement)
        return std::nullopt;
    sqlite3_bind_text(raw, 1, first.data(), int(first.size()), SQLITE_TRANSIENT);
    if (sqlite3_bind_parameter_count(raw) > 1)
        sqlite3_bind_text(raw, 2, second.data(), int(second.size()), SQLITE_TRANSIENT);
    if (sqlite3_step(raw) != SQLITE_ROW)
        return std::nullopt;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(raw, 0));
    return std::string(text ? text : "");
}

// A name for the rowid that no column of the table takes for itself.
std::optional<std::string> rowidName(const Database& database, const std::string& table)
{
    for (const char* name : {"_rowid_", "rowid", "oid"}) {
        const std::optional<std::string> taken
            = queryText(database, "SELECT count(*) FROM pragma_table_xinfo(?1, 'main') WHERE name = ?2 COLLATE NOCASE",
                        table, name);
        if (!taken)
            return std::nullopt;
        if (*taken == "0")
            return name;
    }
    return std::nullopt;
}

} // namespace

std::optional<PlainRead> plainRead(const Database& database, std::string_view sql)
{
    const std::optional<TableTail> tail = tableTail(sql);
    if (!tail || !(tail->schema.empty() || core::sameTextAscii(tail->schema, "main")))
        return std::nullopt;
    const std::optional<std::vector<Instruction>> instructions = program(database, sql);
    if (!instructions)
        return std::nullopt;
    const std::optional<std::uint32_t> root = readRoot(*instructions, false);
    if (!root)
        return std::nullopt;

    PlainRead read;
    read.rootPage = *root;
    const std::optional<std::string> table = queryText(
        database, "SELECT name FROM main.sqlite_schema WHERE type = 'table' AND rootpage = CAST(?1 AS INTEGER)",
        std::to_string(*root));
    // The name the text ends in must be the table's: a view of it has a name of its own.
    if (!table || !core::sameTextAscii(*table, tail->table))
        return std::nullopt;
    read.table = *table;
    const std::optional<std::string> withoutRowid = queryText(
        database, "SELECT wr FROM pragma_table_list WHERE schema = 'main' AND type = 'table' AND name = ?1", *table);
    if (!withoutRowid || *withoutRowid != "0")
        return std::nullopt;
    const std::optional<std::string> rowid = rowidName(database, *table);
    if (!rowid)
        return std::nullopt;
    read.rowid = *rowid;
    read.rangeSql = std::string(sql.substr(0, tail->end)) + " WHERE " + *rowid + " >= ?1 AND " + *rowid + " <= ?2";
    return read;
}

bool readsRange(const Database& database, const PlainRead& read)
{
    const std::optional<std::vector<Instruction>> instructions = program(database, read.rangeSql);
    return instructions && readRoot(*instructions, true) == read.rootPage;
}

} // namespace ado::sqlite
