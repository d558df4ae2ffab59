// Another program on a database file, for the tests of locks and waits:
//
//   ado_lock_holder DB HOLD_SQL CLOSE_SQL [READY_FILE RELEASE_FILE | READY_FILE --for MS]
//
// runs HOLD_SQL (which takes a lock: "BEGIN; SELECT ..."), creates READY_FILE
// once it holds the lock, keeps it until RELEASE_FILE exists (or for MS
// milliseconds), then runs CLOSE_SQL. Without the last two arguments it closes
// at once. It never waits for a lock itself, so a lock of another program makes
// it fail. Exit status: 0 when both ran, 1 when SQLite refused one (its message
// on stderr), 2 when it was not released within a minute, 3 on a bad command line.
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace {

bool exists(const char* path)
{
    struct stat status {};
    return ::stat(path, &status) == 0;
}

bool run(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) == SQLITE_OK)
        return true;
    std::fprintf(stderr, "%s: %s\n", sql, error ? error : "?");
    sqlite3_free(error);
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4 && argc != 6 && argc != 7)
        return 3;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(argv[1], &db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    if (!run(db, argv[2]))
        return 1;
    if (argc > 4) {
        std::ofstream(argv[4]) << "ready\n";
        using Clock = std::chrono::steady_clock;
        const bool timed = argc == 7 && std::strcmp(argv[5], "--for") == 0;
        const auto until
            = Clock::now() + (timed ? std::chrono::milliseconds(std::atoi(argv[6])) : std::chrono::minutes(1));
        while (Clock::now() < until && (timed || !exists(argv[5])))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!timed && !exists(argv[5]))
            return 2;
    }
    const bool closed = run(db, argv[3]);
    sqlite3_close(db);
    return closed ? 0 : 1;
}
