#pragma once
#include "Database.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace ado::sqlite {

// Up to `wanted` connections of their own to the file `session` has open, each in
// a read transaction, all of them reading one and the same committed state of the
// file: no other program's commit falls between their reads.
//
// With a rollback journal, the first reader's shared lock keeps every writer from
// committing while the others begin. With a write-ahead log, readers do not hold
// writers back, so one more connection holds the write lock while the readers
// begin, which leaves no commit for them to tell apart, and gives it up at once.
// Where that is not possible (a read-only file in WAL mode, another program
// writing, a writer waiting for its turn) there is one reader; where not even one
// can begin at once, none, and the session reads the usual way.
std::vector<std::unique_ptr<Database>> openConsistentReaders(const Database& session, std::size_t wanted);

} // namespace ado::sqlite
