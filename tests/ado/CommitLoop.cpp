// Another program writing the database while the tests read it: commits one
// change after another to table t until it is killed. Every commit sets every
// row's generation to one more than it was, so that a read that mixes two
// commits finds two generations.
//
//   sqlite-commit-loop FILE

#include <cstdio>
#include <sched.h>
#include <sqlite3.h>

namespace {

// Tries again at once rather than sleeping, so that a commit falls into every gap
// that readers leave it, however short.
int tryAgain(void*, int attempts)
{
    sched_yield();
    return attempts < 10'000'000;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sqlite-commit-loop FILE\n");
        return 2;
    }
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    sqlite3_busy_handler(db, tryAgain, nullptr);
    sqlite3_exec(db, "pragma synchronous = off", nullptr, nullptr, nullptr);
    for (;;) {
        if (sqlite3_exec(db, "begin immediate; update t set gen = gen + 1; commit;", nullptr, nullptr, nullptr)
            != SQLITE_OK)
            sqlite3_exec(db, "rollback", nullptr, nullptr, nullptr);
    }
}
