// itemload-fillcost: what the width check costs the name fill. In one process
// and interleaved, it runs the name fill's UPDATE on fresh copies of one
// generated item-master database, once as plain SQLite runs it and once
// through TADOCommand::Execute (the write lock first, the pre-update hook
// checking every written value's width, the commit), and prints the medians
// and their ratio. Every copy is synced before it is timed, so that neither
// run pays for writing the other's copy.
//
//   itemload-fillcost [--rows N] [--repeat K] [--folder DIR]
#include "ado/ADOCommand.h"
#include "ado/ADOConnection.h"
#include "gendb/ItemDatabase.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sqlite3.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kNameFill
    = "update bas_item_master set item_5=item_name,item_6=item_name,item_7=item_name,item_8=item_name";

struct Times {
    double user; // the processor's time in the program itself, the part the check adds to
    double system;
};

struct Sample {
    double seconds;
    Times cpu;
};

Times cpuNow()
{
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return {double(usage.ru_utime.tv_sec) + double(usage.ru_utime.tv_usec) * 1e-6,
            double(usage.ru_stime.tv_sec) + double(usage.ru_stime.tv_usec) * 1e-6};
}

void freshCopy(const fs::path& master, const fs::path& work)
{
    fs::copy_file(master, work, fs::copy_options::overwrite_existing);
    const int fd = ::open(work.c_str(), O_RDONLY);
    if (fd < 0 || ::fsync(fd) != 0) {
        std::fprintf(stderr, "itemload-fillcost: cannot sync %s\n", work.c_str());
        std::exit(1);
    }
    ::close(fd);
}

template <class Fill> Sample timed(Fill&& fill)
{
    const Times before = cpuNow();
    const auto start = std::chrono::steady_clock::now();
    fill();
    const Times after = cpuNow();
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            {after.user - before.user, after.system - before.system}};
}

void plainFill(const fs::path& work)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(work.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK
        || sqlite3_exec(db, kNameFill, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "itemload-fillcost: the plain fill failed: %s\n", sqlite3_errmsg(db));
        std::exit(1);
    }
    sqlite3_close(db);
}

void checkedFill(const fs::path& work)
{
    ado::TADOConnection connection;
    connection.SetConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + work.string());
    ado::TADOCommand command;
    command.SetConnection(&connection);
    command.SetCommandText(kNameFill);
    command.Execute();
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::size_t rows = 1'000'000;
    int repeat = 5;
    fs::path folder = fs::temp_directory_path() / ("itemload-fillcost-" + std::to_string(::getpid()));
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--rows") == 0)
            rows = std::strtoull(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--repeat") == 0)
            repeat = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--folder") == 0)
            folder = argv[i + 1];
    }
    if (argc % 2 == 0 || rows == 0 || repeat < 1) {
        std::fprintf(stderr, "Usage: itemload-fillcost [--rows N] [--repeat K] [--folder DIR]\n");
        return 2;
    }
    // Both fills run with SQLite as the provider sets it up in the tool, where it is the first to start it.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    fs::create_directories(folder);
    const fs::path master = folder / "master.mdb";
    const fs::path work = folder / "db1.mdb";
    try {
        if (!fs::exists(master)) {
            gendb::TableOptions options;
            options.shape = gendb::ItemShape::ItemMaster;
            gendb::generateItemDatabase(master, rows, 1, gendb::Overwrite::No, options);
        }
        std::vector<double> plain, checked, plainUser, checkedUser;
        for (int run = 0; run < repeat; ++run) {
            freshCopy(master, work);
            const Sample a = timed([&] { plainFill(work); });
            freshCopy(master, work);
            const Sample b = timed([&] { checkedFill(work); });
            plain.push_back(a.seconds);
            plainUser.push_back(a.cpu.user);
            checked.push_back(b.seconds);
            checkedUser.push_back(b.cpu.user);
            std::printf("run %d: plain %.3f s (user %.3f, system %.3f), checked %.3f s (user %.3f, system %.3f),"
                        " ratio %.3f\n",
                        run + 1, a.seconds, a.cpu.user, a.cpu.system, b.seconds, b.cpu.user, b.cpu.system,
                        b.seconds / a.seconds);
        }
        std::printf("median of %d (%zu item-master rows): plain %.3f s, checked %.3f s, ratio %.3f;"
                    " user time plain %.3f s, checked %.3f s\n",
                    repeat, rows, median(plain), median(checked), median(checked) / median(plain), median(plainUser),
                    median(checkedUser));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "itemload-fillcost: %s\n", error.what());
        return 1;
    }
    fs::remove(work);
    return 0;
}
