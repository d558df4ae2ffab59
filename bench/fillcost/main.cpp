// itemload-fillcost: what the width check costs the name fill. In one process
// and interleaved, it runs the name fill's UPDATE on fresh copies of one
// generated item-master database, once as plain SQLite runs it and once
// through TADOCommand::Execute (the write lock first, the pre-update hook
// checking every written value's width, the commit), and prints the medians
// and their ratio. Every copy is synced before it is timed, so that neither
// run pays for writing the other's copy. The databases live in a private
// folder of the run's own, removed at the end, after an error or an interrupt too.
//
//   itemload-fillcost [--rows N] [--repeat K] [--folder DIR]
#include "ado/ADOCommand.h"
#include "ado/ADOConnection.h"
#include "gendb/InterruptCleanup.h"
#include "gendb/ItemDatabase.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

const char* const kUsage = "Usage: itemload-fillcost [--rows N] [--repeat K] [--folder DIR]\n";

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct Options {
    std::size_t rows = 1'000'000;
    int repeat = 5;
    std::optional<fs::path> folder;
    bool help = false;
};

template <class Number> Number wholeNumber(const std::string& option, const std::string& text)
{
    Number value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || value < 1)
        throw UsageError(option + " takes a whole number from 1, not '" + text + "'");
    return value;
}

Options parseOptions(int argc, char** argv)
{
    Options options;
    for (int i = 1; i < argc; ++i) {
        const std::string name = argv[i];
        if (name == "-h" || name == "--help") {
            options.help = true;
            continue;
        }
        if (name != "--rows" && name != "--repeat" && name != "--folder")
            throw UsageError("unknown option '" + name + "'");
        if (i + 1 == argc)
            throw UsageError(name + " needs a value");
        const std::string value = argv[++i];
        if (name == "--rows")
            options.rows = wholeNumber<std::size_t>(name, value);
        else if (name == "--repeat")
            options.repeat = wholeNumber<int>(name, value);
        else if (value.empty())
            throw UsageError("--folder names no folder: the path is empty");
        else
            options.folder = value;
    }
    return options;
}

const char* const kHelp = "Times the name fill's UPDATE on fresh copies of one generated item-master\n"
                          "database, as plain SQLite runs it and through TADOCommand::Execute with the\n"
                          "width check, interleaved, and prints the medians and their ratio.\n"
                          "\n"
                          "  --rows N      rows of the generated database (default 1000000)\n"
                          "  --repeat K    runs of each fill (default 5)\n"
                          "  --folder DIR  where the run makes its private folder for the database and\n"
                          "                its copies, made where missing (default $TMPDIR, else /tmp)\n"
                          "  -h, --help    show this help and exit\n"
                          "\n"
                          "The private folder is removed at the end, after an error or an interrupt\n"
                          "too. Exit status: 0 measured, 1 an error, 2 a bad command line.\n";

// The run's own folder, made by mkdtemp so that no other user can have made it or put
// anything in it, with the files the run makes there; all removed at the end, and on an
// interrupt.
class WorkFolder {
public:
    explicit WorkFolder(const std::optional<fs::path>& given)
    {
        fs::path base = "/tmp";
        if (given) {
            base = *given;
            std::error_code error;
            fs::create_directories(base, error);
            if (error)
                throw std::runtime_error("cannot make the folder '" + base.string() + "': " + error.message());
        } else if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && *tmpdir) {
            base = tmpdir;
        }
        std::string pattern = (base / "itemload-fillcost-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            throw std::runtime_error("cannot make a folder of its own in '" + base.string()
                                     + "': " + std::strerror(errno));
        path_ = pattern;
        removeFolder_.emplace(path_);
        for (const char* name : {"master.mdb", "db1.mdb", "db1.mdb-journal"})
            removeFiles_.emplace_back(std::make_unique<gendb::RemoveOnInterrupt>(path_ / name));
    }
    ~WorkFolder()
    {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    WorkFolder(const WorkFolder&) = delete;
    WorkFolder& operator=(const WorkFolder&) = delete;

    fs::path operator/(const char* name) const { return path_ / name; }

private:
    fs::path path_;
    std::optional<gendb::RemoveOnInterrupt> removeFolder_;
    std::vector<std::unique_ptr<gendb::RemoveOnInterrupt>> removeFiles_;
};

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
    const int fd = ::open(work.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!synced)
        throw std::runtime_error("cannot sync " + work.string());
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
    const bool filled
        = sqlite3_open_v2(work.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) == SQLITE_OK
        && sqlite3_exec(db, kNameFill, nullptr, nullptr, nullptr) == SQLITE_OK;
    const std::string why = filled ? "" : sqlite3_errmsg(db);
    sqlite3_close(db);
    if (!filled)
        throw std::runtime_error("the plain fill failed: " + why);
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
    Options options;
    try {
        options = parseOptions(argc, argv);
    } catch (const UsageError& error) {
        std::fprintf(stderr, "itemload-fillcost: %s\n%s", error.what(), kUsage);
        return 2;
    }
    if (options.help) {
        std::printf("%s%s", kUsage, kHelp);
        return 0;
    }
    // Both fills run with SQLite as the provider sets it up in the tool, where it is the first to start it.
    sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    gendb::installInterruptCleanup();
    try {
        const WorkFolder folder(options.folder);
        const fs::path master = folder / "master.mdb";
        const fs::path work = folder / "db1.mdb";
        gendb::TableOptions table;
        table.shape = gendb::ItemShape::ItemMaster;
        gendb::generateItemDatabase(master, options.rows, 1, gendb::Overwrite::No, table);
        std::vector<double> plain, checked, plainUser, checkedUser;
        for (int run = 0; run < options.repeat; ++run) {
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
                    options.repeat, options.rows, median(plain), median(checked), median(checked) / median(plain),
                    median(plainUser), median(checkedUser));
    } catch (const std::exception& error) {
        std::fflush(stdout);
        std::fprintf(stderr, "itemload-fillcost: %s\n", error.what());
        return 1;
    }
    return 0;
}
