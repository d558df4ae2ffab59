#include "TempFolder.h"

#include "ado/sqlite/Database.h"
#include "ado/sqlite/ReadSnapshot.h"

#include <gtest/gtest.h>

#include <fstream>
#include <malloc.h>
#include <sqlite3.h>

namespace {

// SQLite takes its settings only before it starts, so what the provider sets can
// be seen only in a process where nothing else has started it (one test a process,
// as ctest runs them).
bool libraryUnstarted()
{
    sqlite3_mem_methods methods{};
    return sqlite3_config(SQLITE_CONFIG_GETMALLOC, &methods) == SQLITE_OK;
}

std::size_t heapInUse()
{
    return mallinfo2().uordblks;
}

// Every reader of a read in parts keeps a page cache of a few pages. A connection
// that began its cache with the library's first bulk of twenty pages would hold
// far more than that beside the rows, fifteen times over.
TEST(ReaderMemory, AReaderConnectionHoldsFewerPagesThanTheLibrarysFirstBulk)
{
    if (!libraryUnstarted())
        GTEST_SKIP() << "SQLite was started before this test, so the provider's settings cannot apply";
    const testsupport::TempFolder folder;
    const std::filesystem::path file = folder / "db1.mdb";
    std::ofstream{file}; // an empty file is an empty database
    // The provider's connection first, so that its settings come before the library starts.
    const ado::sqlite::Database session(file.string(), false);
    ASSERT_EQ(sqlite3_exec(session.handle(),
                           "create table t(id integer primary key, pad text);"
                           "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000)"
                           " insert into t select i, printf('%.300c', 'x') from n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);

    constexpr std::size_t kReaders = 8;
    const std::size_t before = heapInUse();
    const auto readers = ado::sqlite::openConsistentReaders(session, kReaders);
    ASSERT_EQ(readers.size(), kReaders);
    for (const auto& reader : readers)
        ASSERT_EQ(sqlite3_exec(reader->handle(), "select count(pad) from t", nullptr, nullptr, nullptr), SQLITE_OK);
    const std::size_t perReader = (heapInUse() - before) / kReaders;

    const std::size_t pageSize = 4096;
    EXPECT_LT(perReader, 20 * pageSize) << "bytes of heap a reader holds";
}

} // namespace
