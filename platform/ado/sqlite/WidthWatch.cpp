/*
 * Watches the rows one statement writes through SQLite's pre-update hook and finds a text left
 * longer than its column's width. The hook measures values as they are written and notes those too
 * long as candidates, with the row's rowid or copies of its key. Later deletes and key changes by
 * the same statement drop these candidates or move them along. Once the statement has ended,
 * violation() reads the remaining rows again, so that only what is still stored counts. The hook
 * has no way to return an error, so one met inside it waits in failure_ until violation() is
 * called.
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
    // The kinds are compared before any conversion to text, so the integer 1 and the text '1'
    // differ.
    const int type = sqlite3_value_type(a);
    if (type != sqlite3_value_type(b))
        return false;
    if (type == SQLITE_INTEGER)
        return sqlite3_value_int64(a) == sqlite3_value_int64(b);
    if (type == SQLITE_FLOAT)
        return sqlite3_value_double(a) == sqlite3_value_double(b);
    const void* first = type == SQLITE_BLOB ? sqlite3_value_blob(a) : static_cast<const void*>(sqlite3_value_text(a));
    const void* second = type == SQLITE_BLOB ? sqlite3_value_blob(b) : static_cast<const void*>(sqlite3_value_text(b));
    // Asked for after the text call, so that the count is of the UTF-8 bytes just fetched. Two
    // nulls have 0 bytes each and are equal without memcmp seeing their null pointers.
    const int bytes = sqlite3_value_bytes(a);
    return bytes == sqlite3_value_bytes(b) && (bytes == 0 || std::memcmp(first, second, std::size_t(bytes)) == 0);
}

void appendBytes(std::string& place, const void* bytes, std::size_t count)
{
    place.append(static_cast<const char*>(bytes), count);
}

// A value's kind and bytes, as part of where a row is.
void appendValue(std::string& place, sqlite3_value* value)
{
    if (!value) { // a copy that could not be made, which fails the statement
        place.push_back('\0');
        return;
    }
    const int type = sqlite3_value_type(value);
    // The kind and, for texts and blobs, the byte count go before the bytes, so that keys of
    // several columns cannot run together: ('ab', 'c') and ('a', 'bc') give different places. The
    // text 'abc' takes 1 + 4 + 3 = 8 bytes.
    place.push_back(char(type));
    if (type == SQLITE_INTEGER) {
        const sqlite3_int64 number = sqlite3_value_int64(value);
        appendBytes(place, &number, sizeof number);
    } else if (type == SQLITE_FLOAT) {
        const double number = sqlite3_value_double(value);
        appendBytes(place, &number, sizeof number);
    } else if (type != SQLITE_NULL) {
        const void* bytes = type == SQLITE_BLOB ? sqlite3_value_blob(value) : sqlite3_value_text(value);
        const auto count = std::uint32_t(sqlite3_value_bytes(value));
        appendBytes(place, &count, sizeof count);
        if (count != 0)
            appendBytes(place, bytes, count);
    }
}

// A place starts with the table's index in the rules, which keeps row 7 of one table apart from
// row 7 of another.
std::string tablePlace(std::uint32_t table)
{
    std::string place;
    appendBytes(place, &table, sizeof table);
    return place;
}

} // namespace

WidthWatch::WidthWatch(Database& database, const std::vector<TableRules>& rules)
    : database_(database), rules_(rules), notedIn_(rules.size(), 0)
{
    // A connection has a single pre-update hook, so this one displaces any set before. It is given
    // this object's address, which must stay the same until the destructor clears the hook.
    sqlite3_preupdate_hook(database_.handle(), &WidthWatch::onWrite, this);
}

WidthWatch::~WidthWatch()
{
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
    // Cleared before the search so that a table without rules is remembered too, and its further
    // rows skip the search.
    lastRules_ = nullptr;
    for (const TableRules& rules : rules_)
        if (rules.name == table && rules.schema == schema)
            lastRules_ = &rules;
    return lastRules_;
}

void WidthWatch::onWrite(void* self, sqlite3* db, int operation, const char* schema, const char* table,
                         sqlite3_int64 oldRowid, sqlite3_int64 newRowid)
{
    auto& watch = *static_cast<WidthWatch*>(self);
    const TableRules* rules = watch.rulesOf(schema, table);
    if (!rules)
        return;
    // Must come before check(): follow() sets the whole list at the row's new place, which would
    // overwrite a candidate check() had just put there. Tables with nothing noted skip it.
    if (operation != SQLITE_INSERT && watch.notedIn_[std::size_t(rules - watch.rules_.data())] != 0)
        watch.follow(db, operation, *rules, oldRowid, newRowid);
    if (operation != SQLITE_DELETE)
        watch.check(operation, *rules, newRowid);
}

// Builds the same bytes as follow() does for its `from` and `to`; the two must change together, or
// noted rows are no longer found.
std::string WidthWatch::placeOf(const Candidate& candidate) const
{
    const TableRules& table = rules_[candidate.table];
    std::string place = tablePlace(candidate.table);
    if (table.withoutRowid) {
        for (std::size_t k = 0; k < table.keyIndexes.size(); ++k)
            appendValue(place, keys_[candidate.firstKey + k]);
    } else {
        appendBytes(place, &candidate.rowid, sizeof candidate.rowid);
    }
    return place;
}

// Before a row of a table with candidates is deleted, or updated: drops what
// was noted in a deleted row, and takes what was noted in a moved one along.
void WidthWatch::follow(sqlite3* db, int operation, const TableRules& table, sqlite3_int64 oldRowid,
                        sqlite3_int64 newRowid)
{
    const bool deleted = operation == SQLITE_DELETE;
    // An update that keeps the rowid leaves the row where its candidates say it is. One such as
    // SET id = id + 10 takes row 5 to 15 and has to be followed.
    if (!deleted && !table.withoutRowid && oldRowid == newRowid)
        return;
    const auto tableIndex = std::uint32_t(&table - rules_.data());
    std::string from = tablePlace(tableIndex);
    std::string to = from;
    std::vector<sqlite3_value*> newKey;
    if (table.withoutRowid) {
        for (const HookIndex& key : table.keyIndexes) {
            sqlite3_value* before = nullptr;
            sqlite3_value* after = nullptr;
            int rc = sqlite3_preupdate_old(db, key.replaced, &before);
            if (rc == SQLITE_OK && !deleted)
                rc = sqlite3_preupdate_new(db, key.updated, &after);
            if (rc != SQLITE_OK) {
                failure_ = rc;
                return;
            }
            appendValue(from, before);
            if (!deleted) {
                appendValue(to, after);
                newKey.push_back(after);
            }
        }
        if (!deleted && from == to)
            return;
    } else {
        appendBytes(from, &oldRowid, sizeof oldRowid);
        appendBytes(to, &newRowid, sizeof newRowid);
    }
    // The map from places to candidates is built at the first delete or move that needs it, so a
    // statement that only inserts never pays for it. From then on check() adds each new candidate
    // itself.
    if (!placing_) {
        for (std::uint32_t c = 0; c < candidates_.size(); ++c) // none is gone yet
            places_[placeOf(candidates_[c])].push_back(c);
        placing_ = true;
    }
    const auto found = places_.find(from);
    if (found == places_.end())
        return;
    // One row can have several candidates, one for each long column or repeated write. The list is
    // moved out first because the erase destroys the entry.
    std::vector<std::uint32_t> noted = std::move(found->second);
    places_.erase(found);
    for (const std::uint32_t c : noted) {
        Candidate& candidate = candidates_[c];
        candidate.gone = deleted;
        candidate.rowid = newRowid;
        // newKey is empty for a deleted row and for a rowid table, so the keys change only when a
        // WITHOUT ROWID row moves. The hook's values end with the callback, hence the copy; the
        // old copy is freed as its slot is taken over.
        for (std::size_t k = 0; k < newKey.size(); ++k) {
            sqlite3_value*& key = keys_[candidate.firstKey + k];
            sqlite3_value_free(key);
            key = sqlite3_value_dup(newKey[k]);
            if (!key)
                failure_ = SQLITE_NOMEM;
        }
    }
    if (!deleted)
        places_[to] = std::move(noted);
}

// The length of a written value that is longer than its width and new to its
// row; nothing for one that fits or was there before.
std::optional<std::size_t> WidthWatch::newTooLong(sqlite3* db, bool inserted, const WidthColumn& column)
{
    sqlite3_value* value = nullptr;
    int rc = sqlite3_preupdate_new(db, inserted ? column.index.inserted : column.index.updated, &value);
    if (rc != SQLITE_OK) {
        failure_ = rc;
        return std::nullopt;
    }
    // No more bytes than the width means no more characters either (a null has none).
    if (std::size_t(sqlite3_value_bytes(value)) <= column.width)
        return std::nullopt;
    // Bytes only bound the characters: with width 3, 'äöü' has 6 bytes and so gets here, but its
    // length is 3 and it fits.
    const std::size_t length = storedLength(value);
    if (length <= column.width)
        return std::nullopt;
    // An update that writes back the value the row already held is not held to the width. If this
    // statement stored that value earlier, the candidate from the earlier write still stands.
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
        // A candidate's key copies lie side by side in keys_ from firstKey on, one for each key
        // column. With a key of two columns in the only table, the third candidate has firstKey 4
        // and owns 4 and 5. A rowid table has no key columns here and adds none.
        const auto firstKey = std::uint32_t(keys_.size());
        for (const HookIndex& key : table.keyIndexes) {
            sqlite3_value* keyValue = nullptr;
            const int rc = sqlite3_preupdate_new(db, inserted ? key.inserted : key.updated, &keyValue);
            sqlite3_value* copy = rc == SQLITE_OK ? sqlite3_value_dup(keyValue) : nullptr;
            if (!copy)
                failure_ = rc == SQLITE_OK ? SQLITE_NOMEM : rc;
            // Pushed even when null, so that the run keeps its full length and later indexes stay
            // right.
            keys_.push_back(copy);
        }
        const auto tableIndex = std::uint32_t(&table - rules_.data());
        candidates_.push_back({tableIndex, std::uint32_t(c), rowid, firstKey, false, length});
        ++notedIn_[tableIndex];
        if (placing_)
            places_[placeOf(candidates_.back())].push_back(std::uint32_t(candidates_.size() - 1));
    }
}

// Gives the length of what the candidate's column holds now, or nothing when the row is gone or
// the value is null.
std::optional<std::size_t> WidthWatch::lengthNow(const Candidate& candidate) const
{
    const TableRules& table = rules_[candidate.table];
    const WidthColumn& column = table.columns[candidate.column];
    if (!table.withoutRowid && table.rowidName.empty())
        return candidate.length; // every name of the rowid is a column's: the row cannot be found again
    // One statement is kept for each table and column and used again for their other candidates,
    // with only the key bound anew.
    StatementHandle& row = rereads_[{candidate.table, candidate.column}];
    if (!row) {
        std::string sql = "SELECT " + core::doubleQuoted(column.name) + " FROM " + core::doubleQuoted(table.schema)
            + "." + core::doubleQuoted(table.name) + " WHERE ";
        if (table.withoutRowid) {
            for (std::size_t k = 0; k < table.keyNames.size(); ++k)
                sql += (k ? " AND " : "") + core::doubleQuoted(table.keyNames[k]) + " = ?" + std::to_string(k + 1);
        } else {
            // Not quoted here: the name is either a plain alias such as rowid or a key column's
            // name that chooseRowFinder() has already quoted.
            sql += table.rowidName + " = ?1";
        }
        row = database_.prepare(sql, Intent::Change);
    }
    // The last candidate may have left the statement standing on a row, and SQLite refuses to bind
    // values until it is reset.
    sqlite3_reset(row.get());
    if (table.withoutRowid) {
        for (std::size_t k = 0; k < table.keyNames.size(); ++k)
            sqlite3_bind_value(row.get(), int(k + 1), keys_[candidate.firstKey + k]);
    } else {
        sqlite3_bind_int64(row.get(), 1, candidate.rowid);
    }
    const int rc = sqlite3_step(row.get());
    if (rc == SQLITE_DONE)
        return std::nullopt;
    if (rc != SQLITE_ROW)
        database_.fail(rc, {}, Intent::Change);
    sqlite3_value* value = sqlite3_column_value(row.get(), 0);
    if (sqlite3_value_type(value) == SQLITE_NULL)
        return std::nullopt;
    // Measured anew because a trigger may have changed the value since: for width 5, a text of 8
    // characters cut to 5 by a trigger is no violation.
    return storedLength(value);
}

std::optional<WidthViolation> WidthWatch::violation() const
{
    // Comes first because after a failure the candidates may be incomplete or hold null keys.
    if (failure_ != SQLITE_OK)
        database_.fail(failure_, {}, Intent::Change);
    for (const Candidate& candidate : candidates_) {
        if (candidate.gone)
            continue;
        const TableRules& table = rules_[candidate.table];
        const WidthColumn& column = table.columns[candidate.column];
        // Candidates are taken in the order they were noted, and the first still too long is
        // returned. The result points at the table and column within the rules, so it is valid
        // only as long as they are.
        if (const std::optional<std::size_t> length = lengthNow(candidate); length && *length > column.width)
            return WidthViolation{&table, &column, *length};
    }
    return std::nullopt;
}

} // namespace ado::sqlite
