#pragma once
// A file layer for SQLite that passes everything on to the system's, except
// one failure a test arms: the next read, write or sync of one kind of file
// (the database, its journal) fails, once, with an I/O error or the code given. While it lives it
// is SQLite's default, so the provider under test opens its files through it.
#include <sqlite3.h>

namespace adotest {

enum class FaultyCall { Read, Write, Sync };

class FaultVfs {
public:
    FaultVfs();
    ~FaultVfs();
    FaultVfs(const FaultVfs&) = delete;
    FaultVfs& operator=(const FaultVfs&) = delete;

    // The next `call` on a file opened with `fileKind` (SQLITE_OPEN_MAIN_DB,
    // SQLITE_OPEN_MAIN_JOURNAL, ...) fails with `code` (0: the call's I/O error).
    void arm(FaultyCall call, int fileKind, int code = 0);
    bool fired() const;
};

} // namespace adotest
