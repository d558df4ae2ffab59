#pragma once
#include "Database.h"

#include <string_view>

namespace ado::sqlite {

// The transaction one change runs in, ended on every way out. Outside a
// transaction it is one of its own, begun with the write lock taken first
// (BEGIN IMMEDIATE, within the action's lock wait), so that no read has to be
// upgraded to a write later, which in WAL mode fails at once when another
// program wrote in between. Inside a transaction the caller began it is a
// savepoint. Unless commit() succeeds, the destructor undoes all of it: the
// transaction is rolled back; a savepoint is rolled back to and released, and
// when the rollback to it fails, the whole transaction is rolled back rather
// than the savepoint released, which would keep the half-made change.
class WriteScope {
public:
    // Throws the database's error when the write lock cannot be had.
    WriteScope(Database& database, std::string_view sql);
    ~WriteScope() { undo(); }
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

    // Whether the scope began the transaction (rather than a savepoint in the caller's).
    bool ownsTransaction() const { return ownsTransaction_; }

    // Makes the change part of the database (or of the caller's transaction).
    // A COMMIT that finds another program reading is tried again while the
    // action's lock wait lasts; when it fails, everything is rolled back and the
    // database's error thrown, naming the statement `sql`.
    void commit();

private:
    int run(const char* sql) const;
    void undo();

    Database& database_;
    std::string_view sql_;
    bool ownsTransaction_ = false;
    bool open_ = false;
};

} // namespace ado::sqlite
