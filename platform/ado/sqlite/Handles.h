/*
 * Ties connections and statements to unique_ptr owners; sqlite3_close_v2 lets a connection be
 * dropped before its statements, closing once they are finalized.
 */
#pragma once
#include <memory>
#include <sqlite3.h>

namespace ado::sqlite {

struct DatabaseCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DatabaseHandle = std::unique_ptr<sqlite3, DatabaseCloser>;

struct StatementFinalizer {
    void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
};
using StatementHandle = std::unique_ptr<sqlite3_stmt, StatementFinalizer>;

} // namespace ado::sqlite
