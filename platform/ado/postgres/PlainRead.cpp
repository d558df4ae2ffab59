#include "PlainRead.h"

#include "ServerStatement.h"

#include "ado/OleException.h"
#include "ado/SqlTail.h"
#include "core/AsciiCase.h"

namespace ado::postgres {
namespace {

// TID range scans came with PostgreSQL 14.
constexpr int kFirstServerWithTidRanges = 140000;

// A name as the server reads it: unquoted names fold to lower case.
std::string asServerReadsIt(const std::string& name, bool quoted)
{
    if (quoted)
        return name;
    std::string folded = name;
    for (char& c : folded)
        c = core::asciiLower(c);
    return folded;
}

// Whether the plan in EXPLAIN's JSON form is one node of `nodeType` with no condition of its own.
bool planIsOnly(const std::string& plan, std::string_view nodeType)
{
    const std::string node = "\"Node Type\": \"" + std::string(nodeType) + "\"";
    const std::size_t first = plan.find("\"Node Type\"");
    return first != std::string::npos && plan.compare(first, node.size(), node) == 0
        && plan.find("\"Node Type\"", first + 1) == std::string::npos && plan.find("\"Filter\"") == std::string::npos
        && plan.find("\"Plans\"") == std::string::npos;
}

} // namespace

std::string blockTid(std::uint64_t block)
{
    return std::string("(").append(std::to_string(block)).append(",0)");
}

std::string copyOfBlocks(const std::string& select, std::uint64_t first, std::uint64_t end)
{
    return "COPY (" + select + " WHERE ctid >= '" + blockTid(first) + "'::tid AND ctid < '" + blockTid(end)
        + "'::tid) TO STDOUT";
}

std::optional<PlainRead> plainRead(ServerConnection& session, const std::string& sql, const PGresult* described,
                                   bool& askedServer)
{
    askedServer = false;
    // Other connections would not see what a transaction of the session's own changed.
    if (!session.handle() || PQserverVersion(session.handle()) < kFirstServerWithTidRanges
        || PQtransactionStatus(session.handle()) != PQTRANS_IDLE)
        return std::nullopt;
    const std::optional<TableTail> tail = tableTail(sql);
    const int columns = PQnfields(described);
    if (!tail || columns < 1)
        return std::nullopt;
    // Every column straight from one table: no expression, whose value might depend on the order rows come in.
    const Oid table = PQftable(described, 0);
    for (int i = 0; i < columns; ++i)
        if (table == InvalidOid || PQftable(described, i) != table || PQftablecol(described, i) <= 0)
            return std::nullopt;

    askedServer = true;
    try {
        const ResultHandle relation = runStatement(
            session,
            "SELECT c.relname, n.nspname, c.relkind = 'r' AND NOT c.relhassubclass, pg_relation_size(c.oid),"
            " current_setting('block_size')::bigint"
            " FROM pg_catalog.pg_class c JOIN pg_catalog.pg_namespace n ON n.oid = c.relnamespace"
            " WHERE c.oid = $1::oid",
            {std::to_string(table)});
        if (PQntuples(relation.get()) != 1)
            return std::nullopt;
        // The name the text ends in must be the table's: a view of it has a name of its own.
        const auto value = [&](int column) { return std::string(PQgetvalue(relation.get(), 0, column)); };
        if (value(0) != asServerReadsIt(tail->table, tail->tableQuoted)
            || (!tail->schema.empty() && value(1) != asServerReadsIt(tail->schema, tail->schemaQuoted))
            || value(2) != "t")
            return std::nullopt;
        PlainRead read;
        read.bytes = std::stoull(value(3));
        read.blocks = read.bytes / std::max<std::uint64_t>(std::stoull(value(4)), 1);
        read.select = sql.substr(0, tail->end);
        read.rangeSql = read.select + " WHERE ctid >= $1::tid AND ctid < $2::tid";
        return read;
    } catch (const EOleException&) {
        return std::nullopt; // read the usual way, which reports what is wrong
    } catch (const std::logic_error&) { // a number the server gave that does not read as one
        return std::nullopt;
    }
}

bool scansWhole(ServerConnection& session, const std::string& sql)
{
    try {
        const ResultHandle plan = runStatement(session, "EXPLAIN (FORMAT JSON) " + sql);
        return planIsOnly(firstValue(plan.get()), "Seq Scan");
    } catch (const EOleException&) {
        return false;
    }
}

bool scansRange(ServerConnection& connection, const PlainRead& read)
{
    try {
        // Asked of a part's range, not of the whole table: over all of a table the server
        // whose statistics are not yet gathered may rather scan it, at the same cost.
        const ResultHandle plan
            = runStatement(connection, "EXPLAIN (FORMAT JSON) " + read.rangeSql, {blockTid(0), blockTid(1)});
        return planIsOnly(firstValue(plan.get()), "Tid Range Scan");
    } catch (const EOleException&) {
        return false;
    }
}

} // namespace ado::postgres
