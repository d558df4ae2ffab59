/*
 * Checks declared column widths in two stages. While a statement runs, the hook passes each
 * inserted or updated row of a ruled table to check(), which notes suspect values along with the
 * rowid and key values that identify the row. Once the statement is done, violation() reads the
 * noted values back and reports the first that is still too long. Errors met inside the hook are
 * kept in failure_ until violation() raises them. Candidates and results refer into the caller's
 * rules by index or pointer, so that vector must stay alive and unchanged.
 */
#include "WidthWatch.h"

#include "StoredLength.h"

#include "core/Quoted.h"

#include <cstring>

namespace ado::sqlite {
namespace {

// Whether a rewritten value is the one the row held: the same kind and bytes.
bool sameValue(sqlite3_value* a, sqlite3_value* b)
{
    const int type = sqlite3_value_type(a);
    if (type != sqlite3_value_type(b))
        return false;
    if (type == SQLITE_INTEGER)
        return sqlite3_value_int64(a) == sqlite3_value_int64(b);
    if (type == SQLITE_FLOAT)
        return sqlite3_value_double(a) == sqlite3_value_double(b);
    // The pointers are fetched before the byte counts because sqlite3_value_text may convert the
    // value to UTF-8, which changes its size.
    const void* first = type == SQLITE_BLOB ? sqlite3_value_blob(a) : static_cast<const void*>(sqlite3_value_text(a));
    const void* second = type == SQLITE_BLOB ? sqlite3_value_blob(b) : static_cast<const void*>(sqlite3_value_text(b));
    const int bytes = sqlite3_value_bytes(a);
    // An empty blob comes back as a null pointer, so memcmp is skipped at zero bytes. Two nulls
    // also end here and count as equal.
    return bytes == sqlite3_value_bytes(b) && (bytes == 0 || std::memcmp(first, second, std::size_t(bytes)) == 0);
}

} // namespace

WidthWatch::WidthWatch(Database& database, const std::vector<TableRules>& rules) : database_(database), rules_(rules)
{
    sqlite3_preupdate_hook(database_.handle(), &WidthWatch::onWrite, this);
}

WidthWatch::~WidthWatch()
{
    // The hook holds a pointer to this object, so it is removed before the object goes away.
    sqlite3_preupdate_hook(database_.handle(), nullptr, nullptr);
    for (sqlite3_value* key : keys_)
        sqlite3_value_free(key);
}

const TableRules* WidthWatch::rulesOf(const char* schema, const char* table)
{
    // Rows come table by table, and the names are the schema's own strings.
    if (table == lastTable_ && schema == lastSchema_)
        return lastRules_;
    lastSchema_ = schema;
    lastTable_ = table;
    // A table without rules is remembered as null too, so its further rows skip the search.
    lastRules_ = nullptr;
    for (const TableRules& rules : rules_)
        if (rules.name == table && rules.schema == schema)
            lastRules_ = &rules;
    return lastRules_;
}

void WidthWatch::onWrite(void* self, sqlite3*, int operation, const char* schema, const char* table, sqlite3_int64,
                         sqlite3_int64 newRowid)
{
    auto& watch = *static_cast<WidthWatch*>(self);
    // A deleted row has no new values to measure.
    if (operation == SQLITE_DELETE)
        return;
    if (const TableRules* rules = watch.rulesOf(schema, table))
        watch.check(operation, *rules, newRowid);
}

// The length of a written value that is longer than its width and new to its
// row; nothing for one that fits or was there before.
std::optional<std::size_t> WidthWatch::newTooLong(sqlite3* db, bool inserted, const WidthColumn& column)
{
    sqlite3_value* value = nullptr;
    int rc = sqlite3_preupdate_new(db, inserted ? column.index.inserted : column.index.updated, &value);
    if (rc != SQLITE_OK) {
        // The caller sees the same empty result as for a value that fits; the stored code is what
        // makes violation() fail later.
        failure_ = rc;
        return std::nullopt;
    }
    // No more bytes than the width means no more characters either (a null has none).
    if (std::size_t(sqlite3_value_bytes(value)) <= column.width)
        return std::nullopt;
    // With a width of 10, a value of 10 bytes has already passed, while one of 12 bytes is
    // measured here and still passes if its length is 10 or less.
    const std::size_t length = storedLength(value);
    if (length <= column.width)
        return std::nullopt;
    // An insert has no earlier row to compare with. If the old value cannot be read, the new one
    // is still noted.
    if (!inserted) {
        sqlite3_value* before = nullptr;
        rc = sqlite3_preupdate_old(db, column.index.replaced, &before);
        if (rc != SQLITE_OK)
            failure_ = rc;
        else if (sameValue(value, before))
            return std::nullopt;
    }
    return length;
}

void WidthWatch::check(int operation, const TableRules& table, sqlite3_int64 rowid)
{
    sqlite3* db = database_.handle();
    const bool inserted = operation == SQLITE_INSERT;
    for (const std::size_t c : inserted ? table.onInsert : table.onUpdate) {
        const WidthColumn& column = table.columns[c];
        std::size_t length = 0; // where the hook cannot give the value, it is read once the statement is done
        if (column.readable) {
            const std::optional<std::size_t> tooLong = newTooLong(db, inserted, column);
            if (!tooLong)
                continue;
            length = *tooLong;
        }
        // A candidate's key values lie side by side in keys_ from this position. With two key
        // columns, the second candidate noted for a table starts two places after the first.
        const auto firstKey = std::uint32_t(keys_.size());
        for (const HookIndex& key : table.keyIndexes) {
            sqlite3_value* keyValue = nullptr;
            const int rc = sqlite3_preupdate_new(db, inserted ? key.inserted : key.updated, &keyValue);
            // The hook's value lasts no longer than the callback, so a copy is kept for the later
            // reread.
            sqlite3_value* copy = rc == SQLITE_OK ? sqlite3_value_dup(keyValue) : nullptr;
            if (!copy)
                failure_ = rc == SQLITE_OK ? SQLITE_NOMEM : rc;
            // A failed copy is stored as null as well, which keeps the later positions in step.
            keys_.push_back(copy);
        }
        candidates_.push_back({std::uint32_t(&table - rules_.data()), std::uint32_t(c), rowid, firstKey, length});
    }
}

std::optional<std::size_t> WidthWatch::lengthNow(const Candidate& candidate) const
{
    const TableRules& table = rules_[candidate.table];
    const WidthColumn& column = table.columns[candidate.column];
    if (!table.withoutRowid && table.rowidName.empty())
        return candidate.length; // every name of the rowid is a column's: the row cannot be found again
    // The first candidate of a table and column creates an empty handle here, and later ones reuse
    // the statement prepared for it.
    StatementHandle& row = rereads_[{candidate.table, candidate.column}];
    if (!row) {
        std::string sql = "SELECT " + core::doubleQuoted(column.name) + " FROM " + core::doubleQuoted(table.schema)
            + "." + core::doubleQuoted(table.name) + " WHERE ";
        if (table.withoutRowid) {
            // Key columns a and b give "a" = ?1 AND "b" = ?2, in the order in which check() stored
            // their values.
            for (std::size_t k = 0; k < table.keyNames.size(); ++k)
                sql += (k ? " AND " : "") + core::doubleQuoted(table.keyNames[k]) + " = ?" + std::to_string(k + 1);
        } else {
            sql += table.rowidName + " = ?1";
        }
        row = database_.prepare(sql, Intent::Change);
    }
    // A statement that has been stepped refuses new bindings until it is reset.
    sqlite3_reset(row.get());
    if (table.withoutRowid) {
        for (std::size_t k = 0; k < table.keyNames.size(); ++k)
            sqlite3_bind_value(row.get(), int(k + 1), keys_[candidate.firstKey + k]);
    } else {
        sqlite3_bind_int64(row.get(), 1, candidate.rowid);
    }
    const int rc = sqlite3_step(row.get());
    // No row means it was deleted or its key changed after the value was noted.
    if (rc == SQLITE_DONE)
        return std::nullopt;
    if (rc != SQLITE_ROW)
        database_.fail(rc, {}, Intent::Change);
    sqlite3_value* value = sqlite3_column_value(row.get(), 0);
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return std::nullopt;
    return storedLength(value);
}

std::optional<WidthViolation> WidthWatch::violation() const
{
    // This comes first because after a failure in the hook the list of candidates may be
    // incomplete.
    if (failure_ != SQLITE_OK)
        database_.fail(failure_, {}, Intent::Change);
    for (const Candidate& candidate : candidates_) {
        const TableRules& table = rules_[candidate.table];
        const WidthColumn& column = table.columns[candidate.column];
        if (const std::optional<std::size_t> length = lengthNow(candidate); length && *length > column.width)
            return WidthViolation{&table, &column, *length};
    }
    return std::nullopt;
}

} // namespace ado::sqlite
