/*
 * Runs the built bench as a child process and checks its exit code, its two output streams and the
 * files it leaves. Tests put databases, links or pipes into a work folder, which is the child's
 * current folder, and name them by relative path. run() and runAfter() both end in start(), which
 * adds the environment that keeps the user's folders out; the terminal test starts the bench by
 * another helper. Exit code 0 is success, 1 a run that failed, and 2 a command line that cannot be
 * used.
 */
#include "../ado/AsUser.h"
#include "TempFolder.h"
#include "TerminalRun.h"
#include "ToolProcess.h"

#include "gendb/ItemDatabase.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

using testsupport::EnvironmentChange;
using testsupport::ToolProcess;
using testsupport::ToolResult;

// The stream is a temporary, closed at the end of the statement, so the content is in the file
// before a bench is started on it.
void writeFile(const std::filesystem::path& file, const std::string& content)
{
    std::ofstream(file, std::ios::binary) << content;
}

// Overwrites the page of `file` at `fraction` of its length with garbage.
void damagePage(const std::filesystem::path& file, double fraction)
{
    constexpr std::size_t kPage = 4096;
    const auto size = std::filesystem::file_size(file);
    // Opened for reading as well as writing, because writing alone would empty the file.
    std::fstream stream(file, std::ios::in | std::ios::out | std::ios::binary);
    // Rounds down to the start of a page: 0.6 of 100000 bytes is byte 60000, which lies in page
    // 14, so the garbage starts at 14 * 4096 = 57344.
    stream.seekp(std::streamoff(std::size_t(double(size) * fraction) / kPage * kPage));
    const std::string garbage(kPage, '\xA5');
    stream.write(garbage.data(), std::streamsize(garbage.size()));
}

// Whether a line of the table starts with these two cells.
bool hasRow(const std::string& table, const std::string& shape, const std::string& rows)
{
    std::istringstream lines(table);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream cells(line);
        std::string first, second;
        // Cells are split at white space, so padding and later columns do not matter. A line of
        // fewer than two words fails the read and is passed over.
        if (cells >> first >> second && first == shape && second == rows)
            return true;
    }
    return false;
}

class BenchToolTest : public ::testing::Test {
protected:
    BenchToolTest()
    {
        // Qt warns on stderr without a runtime folder; a test's own keeps stderr to the bench's words.
        std::filesystem::create_directories(runtime);
        // Qt also warns about a runtime folder that others can enter, so it is made the owner's
        // alone.
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    }

    ToolResult run(const std::vector<std::string>& arguments, std::vector<EnvironmentChange> environment = {})
    {
        return start(BENCH_EXECUTABLE, arguments, std::move(environment));
    }
    // The bench started by a shell after the shell command `setUp`.
    ToolResult runAfter(const std::string& setUp, const std::vector<std::string>& arguments)
    {
        // Limits and redirections set by the shell command are inherited by the bench that the
        // shell then starts.
        return start("/bin/sh", testsupport::afterShellSetUp(setUp, BENCH_EXECUTABLE, arguments), {});
    }
    ToolResult start(const std::string& program, const std::vector<std::string>& arguments,
                     std::vector<EnvironmentChange> environment)
    {
        environment.push_back({"XDG_RUNTIME_DIR", runtime.string()});
        // A run without --cache would otherwise use the user's own cache folder. The path is
        // inside the work folder, so a test that lists that folder would also notice an unwanted
        // cache.
        environment.push_back({"XDG_CACHE_HOME", (work / "no-cache").string()});
        return ToolProcess(program, arguments, work.path(), output.path(), environment).wait();
    }

    // The child's current folder, against which the relative paths in the arguments are resolved.
    testsupport::TempFolder work;
    // Captured output goes here and not into the work folder, so that tests can list the work
    // folder and find only what they and the bench put there.
    testsupport::TempFolder output;
    // Built from `output`, so it must stay declared after it: members are initialised in the order
    // of their declaration.
    const std::filesystem::path runtime = output / "runtime";
};

TEST_F(BenchToolTest, EveryFailureNamesThePathGivenAndExitsWithOne)
{
    std::filesystem::create_directory(work / "folder");
    // Opening a pipe that has no writer would wait for one, so this case ends only if the bench
    // looks at the kind of file before it opens it.
    ASSERT_EQ(::mkfifo((work / "fifo").c_str(), 0600), 0);
    writeFile(work / "text.mdb", "not a database at all");
    gendb::generateItemDatabase(work / "damaged.mdb", 3000);
    // The damage lies well behind the first page, so the file still opens as a database and the
    // query starts; the error comes only when a row is read. Text at the start of the file, as in
    // text.mdb, gives the other message.
    damagePage(work / "damaged.mdb", 0.6);
    gendb::generateItemDatabase(work / "good.mdb", 20);
    gendb::TableOptions integerItem1;
    // item_1 is declared integer but gets "abc". SQLite keeps such text as it is, so the database
    // is sound and the failure comes from the load's own conversion.
    integerItem1.declaredTypes = {"varchar(20)", "varchar(50)", "integer", "", "", "", "", "", "", ""};
    gendb::writeItemDatabase(work / "typed.mdb",
                             {gendb::ItemRow{{"A1", "bolt", "abc", "", "", "", "", "", "", ""}}}, integerItem1);
    writeFile(work / "plain-file", "");

    struct Case {
        std::vector<std::string> arguments;
        std::vector<EnvironmentChange> environment;
        std::string message; // what stderr starts with, after "itemload-bench: "
    };
    // The cases with a bad TMPDIR use the good database, so that the temporary folder is all that
    // can fail. Paths must appear in the message as they were given, relative ones included.
    const Case cases[] = {
        {{"--db", ""}, {}, "--db names no file: the path is empty\n"},
        {{"--db", "missing.mdb"}, {}, "no database at 'missing.mdb': there is no such file\n"},
        {{"--db", "folder"}, {}, "'folder' is a folder, not a database file\n"},
        {{"--db", "fifo"}, {}, "'fifo' is not a regular file (a pipe, socket or device), so it is no database\n"},
        {{"--db", "/dev/null"}, {}, "'/dev/null' is not a regular file (a pipe, socket or device), so it is no database\n"},
        {{"--db", "text.mdb"}, {},
         "'text.mdb' is not a database or is damaged: cannot run the item query on it: file is not a database\n"},
        {{"--db", "damaged.mdb"}, {}, "'damaged.mdb' is not a database or is damaged: cannot read row "},
        {{"--db", "typed.mdb"}, {},
         "the bulk load (查詢 New) of 'typed.mdb' failed: Column 'item_1' holds 'abc', which is not a valid integer.\n"},
        {{"--db", "good.mdb"}, {{"TMPDIR", (work / "no-such-folder").string()}},
         "cannot make a temporary folder in '" + (work / "no-such-folder").string()
             + "' (TMPDIR): No such file or directory\n"},
        {{"--db", "good.mdb"}, {{"TMPDIR", (work / "plain-file").string()}},
         "cannot make a temporary folder in '" + (work / "plain-file").string() + "' (TMPDIR): Not a directory\n"},
        {{"--connection", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=missing.mdb;Password=secret"}, {},
         "the scan of 'Provider=Microsoft.Jet.OLEDB.4.0;Data Source=missing.mdb' cannot start: no database at "
         "'missing.mdb': there is no such file\n"},
        {{"--connection", "Provider=Microsoft.Jet.OLEDB.4.0;Password=secret"}, {},
         "the scan of 'Provider=Microsoft.Jet.OLEDB.4.0' cannot start: the connection string names no database "
         "file (Data Source)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const ToolResult result = run(c.arguments, c.environment);
        EXPECT_EQ(result.exitCode, 1);
        // Searching backwards from position 0 can match only at the start, so this tests a prefix.
        // The message for damaged.mdb goes on with a row number, which depends on how the rows
        // fall into pages and is not fixed here.
        EXPECT_EQ(result.err.rfind("itemload-bench: " + c.message, 0), 0u) << result.err;
        // One line break in all, so the error is a single line with nothing after it.
        EXPECT_EQ(std::count(result.err.begin(), result.err.end(), '\n'), 1) << result.err;
        EXPECT_EQ(result.err.find("itemload-bench-"), std::string::npos) << "names the bench's own link";
        EXPECT_EQ(result.err.find("secret"), std::string::npos) << "shows the password";
        // Errors go to stderr alone; a reader of stdout gets nothing rather than half a report.
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(BenchToolTest, ConnectionStringOfAFileIsMeasuredThroughIt)
{
    gendb::generateItemDatabase(work / "good.mdb", 20);
    gendb::generateItemDatabase(work / "other.mdb", 7);
    const std::string connection = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=good.mdb;Persist Security Info=False";
    // The bench's own string beats one in the environment, which would bring 7 rows where the scan reads 20.
    const ToolResult result =
        run({"--connection", connection, "--repeat", "1", "--json"},
            {{"ITEMLOAD_CONNECTION", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=other.mdb"}});

    ASSERT_EQ(result.exitCode, 0) << result.err;
    const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).object();
    const QJsonArray results = report["results"].toArray();
    // Stops here if there is no result, since the lines below read the first one.
    ASSERT_EQ(results.size(), 1) << result.out;
    const QJsonObject r = results[0].toObject();
    // The report names the database by the connection string as it was given.
    EXPECT_EQ(r["database"].toString().toStdString(), connection);
    EXPECT_EQ(r["scan_mode"].toString().toStdString(), "sqlite3_step");
    // The file is not one the bench generated, so it has no shape, and a file has no server to
    // report a version.
    EXPECT_TRUE(r["shape"].isNull());
    EXPECT_TRUE(r["server_version"].isNull());
    EXPECT_EQ(r["rows"].toInt(), 20);
    // The library's version is reported even when the run used only a file.
    EXPECT_FALSE(report["libpq_version"].toString().isEmpty());
}

TEST_F(BenchToolTest, ColumnsOfOtherTypesThanTextAreMeasuredToo)
{
    gendb::TableOptions numbers;
    // The third and fourth columns, item_1 and item_2, get types that the loads must convert. The
    // values include a negative number and fractions, and all of them fit their type, unlike the
    // "abc" that makes the load fail in the test above.
    numbers.declaredTypes = {"varchar(20)", "varchar(50)", "integer", "real", "", "", "", "", "", ""};
    gendb::writeItemDatabase(work / "typed.mdb",
                             {gendb::ItemRow{{"A1", "bolt", "17", "2.5", "x", "", "", "", "", ""}},
                              gendb::ItemRow{{"A2", "nut", "-3", "0.125", "y", "", "", "", "", ""}}},
                             numbers);

    const ToolResult result = run({"--db", "typed.mdb", "--repeat", "1", "--json"});

    ASSERT_EQ(result.exitCode, 0) << result.err;
    const QJsonArray results = QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).object()["results"].toArray();
    ASSERT_EQ(results.size(), 1) << result.out;
    EXPECT_EQ(results[0].toObject()["rows"].toInt(), 2);
}

TEST_F(BenchToolTest, BadArgumentIsNamedInOneLineWithAPointerToHelp)
{
    const ToolResult result = run({"--repeat", "0"});

    // A bad command line ends with 2, apart from the 1 of a run that failed, and adds a second
    // line pointing to the help.
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "itemload-bench: --repeat needs a whole number from 1, not '0'\n"
                          "Try 'itemload-bench --help'.\n");
    EXPECT_EQ(result.out, "");
}

TEST_F(BenchToolTest, HelpAndVersion)
{
    for (const std::string help : {"--help", "-h"}) {
        const ToolResult result = run({help});
        EXPECT_EQ(result.exitCode, 0);
        EXPECT_EQ(result.out.rfind("Usage: itemload-bench [OPTION]...\n", 0), 0u) << result.out;
        EXPECT_NE(result.out.find("\n  --clean-cache "), std::string::npos) << result.out;
    }
    const ToolResult version = run({"--version"});
    EXPECT_EQ(version.exitCode, 0);
    // The line break right after the version keeps a longer one from matching: without it, 1.2
    // would also be found at the start of 1.2.1.
    EXPECT_EQ(version.out.rfind("itemload-bench (itemload) " ITEMLOAD_PROJECT_VERSION "\n", 0), 0u) << version.out;
}

TEST_F(BenchToolTest, JsonHoldsEverySampleOfBothShapesAndTheMachine)
{
    // Two row counts and two shapes make four databases, with each kind of load measured twice on
    // each.
    const ToolResult result = run({"--rows", "30,60", "--repeat", "2", "--json", "--cache", "cache"});

    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "") << "stderr is no terminal, so there is no progress";
    const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).object();
    EXPECT_TRUE(report["version"].toString().startsWith(ITEMLOAD_PROJECT_VERSION)) << result.out;
    EXPECT_FALSE(report["machine"].toObject()["cpu"].toString().isEmpty());
    EXPECT_GT(report["machine"].toObject()["cores"].toInt(), 0);
    for (const char* key : {"sqlite_version", "qt_version", "build_type"})
        EXPECT_FALSE(report[key].toString().isEmpty()) << key;

    // The key is there and null after a complete run; a run that stops at a failure puts an object
    // under it.
    EXPECT_TRUE(report.contains("failure") && report["failure"].isNull()) << "a complete run";
    const QJsonArray results = report["results"].toArray();
    ASSERT_EQ(results.size(), 4);
    // Row counts are the outer loop and shapes the inner one: both shapes at 30 rows come before
    // either at 60. The test of a failing database depends on this order.
    const std::pair<const char*, int> expected[] = {{"default", 30}, {"item-master", 30}, {"default", 60},
                                                    {"item-master", 60}};
    for (int i = 0; i < 4; ++i) {
        const QJsonObject r = results[i].toObject();
        SCOPED_TRACE(i);
        EXPECT_EQ(r["shape"].toString().toStdString(), expected[i].first);
        EXPECT_EQ(r["rows"].toInt(), expected[i].second);
        for (const char* samples : {"scan_samples", "bulk_samples", "row_by_row_samples", "bulk_one_reader_samples",
                                    "row_by_row_one_reader_samples", "first_paint_samples"})
            EXPECT_EQ(r[samples].toArray().size(), 2) << samples;
        // A missing key or a null is no double, so this checks that the figure is there as well as
        // its type.
        for (const char* key : {"bulk_seconds_per_row", "bulk_peak_rss_bytes", "row_by_row_peak_rss_bytes",
                                "bulk_rss_growth_bytes", "bulk_cache_bytes", "scan_seconds_min", "scan_seconds_max",
                                "bulk_one_reader_seconds", "row_by_row_one_reader_seconds", "bulk_vs_scan",
                                "row_by_row_vs_scan", "bulk_one_reader_vs_scan", "row_by_row_one_reader_vs_scan"})
            EXPECT_TRUE(r[key].isDouble()) << key;
        for (const char* key : {"fresh_bulk_peak_vs_cache", "fresh_bulk_peak_growth_vs_cache"})
            EXPECT_GT(r[key].toDouble(), 0) << key;
        // The same load in a fresh process leaves about the window's cache (which holds a few
        // bytes more besides its rows), over a resident process.
        EXPECT_NEAR(r["fresh_bulk_cache_bytes"].toDouble(), r["bulk_cache_bytes"].toDouble(), 1000);
        EXPECT_GT(r["fresh_bulk_baseline_rss_bytes"].toInteger(), 0);
        // The peak takes in what the process held before the load, so it has to lie above the
        // baseline.
        EXPECT_GT(r["fresh_bulk_peak_rss_bytes"].toInteger(), r["fresh_bulk_baseline_rss_bytes"].toInteger());
        // The ratio is the peak divided by the cache: a peak of 60 MB over a cache of 2 MB gives
        // 30. The tolerance leaves room for rounding in the report.
        EXPECT_NEAR(r["fresh_bulk_peak_vs_cache"].toDouble(),
                    r["fresh_bulk_peak_rss_bytes"].toDouble() / r["fresh_bulk_cache_bytes"].toDouble(), 1e-3);
        // So small a table is read as it comes, on the session's own connection.
        EXPECT_EQ(r["readers"].toInt(), 1);
        EXPECT_LE(r["scan_seconds_min"].toDouble(), r["scan_seconds"].toDouble());
        EXPECT_EQ(r["scan_mode"].toString().toStdString(), "sqlite3_step");
    }
    // The file's name is made of the shape and the row count. Other tests put files of their own
    // at such names.
    EXPECT_TRUE(std::filesystem::exists(work / "cache" / "items-item-master-60.mdb"));
}

TEST_F(BenchToolTest, TableMarkdownAndPlot)
{
    const ToolResult table = run({"--rows", "40", "--repeat", "1", "--cache", "cache", "--plot", "bench.png"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    EXPECT_TRUE(hasRow(table.out, "default", "40")) << table.out;
    EXPECT_TRUE(hasRow(table.out, "item-master", "40")) << table.out;
    EXPECT_EQ(table.out.find("INCOMPLETE"), std::string::npos) << table.out;
    // These eight bytes are the signature that opens a PNG file, so the picture's format, not just
    // its name, is checked.
    EXPECT_EQ(testsupport::readWholeFile(work / "bench.png").substr(0, 8), "\x89PNG\r\n\x1a\n");

    const ToolResult markdown =
        run({"--rows", "40", "--shape", "item-master", "--repeat", "1", "--cache", "cache", "--markdown",
             "--plot", "bench.svg"});
    ASSERT_EQ(markdown.exitCode, 0) << markdown.err;
    // The line break before the bar makes sure that the header starts a line, as a Markdown table
    // needs.
    EXPECT_NE(markdown.out.find("\n| shape | rows | scan s |"), std::string::npos) << markdown.out;
    EXPECT_NE(markdown.out.find("\n| item-master | 40 | "), std::string::npos) << markdown.out;
    // SVG is text, so looking for its root element is enough to tell it from a PNG under another
    // name.
    EXPECT_NE(testsupport::readWholeFile(work / "bench.svg").find("<svg"), std::string::npos);

}

TEST_F(BenchToolTest, TheWindowLoadsTheDatabaseMeasuredWhateverTheUsersSettingsName)
{
    // The window the bench drives would otherwise take the user's settings file or variable.
    gendb::generateItemDatabase(work / "good.mdb", 20);
    gendb::generateItemDatabase(work / "other.mdb", 7);
    const std::string other = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + (work / "other.mdb").string();
    auto settingsFolder = [&](const std::string& name) {
        // Makes the "itemload" folder inside but returns the outer one, because XDG_CONFIG_HOME
        // names the folder that holds the programs' settings folders.
        const std::filesystem::path folder = work / name;
        std::filesystem::create_directories(folder / "itemload");
        return folder;
    };
    const std::filesystem::path elsewhere = settingsFolder("elsewhere"), missing = settingsFolder("missing"),
                                fifo = settingsFolder("fifo");
    writeFile(elsewhere / "itemload" / "itemload.conf", "[Connection]\nConnectionString=\"" + other + "\"\n");
    writeFile(missing / "itemload" / "itemload.conf",
              "[Connection]\nConnectionString=\"Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/no/db1.mdb\"\n");
    // A FIFO would wait for a writer, were it read.
    ASSERT_EQ(::mkfifo((fifo / "itemload" / "itemload.conf").c_str(), 0600), 0);

    const std::vector<std::string> given = {"--db", "good.mdb", "--repeat", "1", "--json"};
    const std::vector<std::string> generated
        = {"--rows", "20", "--shape", "default", "--repeat", "1", "--json", "--cache", "cache"};
    // Both kinds of run load 20 rows, so the outcome tells which source was used: other.mdb would
    // give 7, and the missing file would make the load fail.
    const std::pair<std::vector<std::string>, EnvironmentChange> cases[] = {
        {given, {"XDG_CONFIG_HOME", elsewhere.string()}},
        {given, {"ITEMLOAD_CONNECTION", other}},
        {given, {"XDG_CONFIG_HOME", fifo.string()}},
        {generated, {"XDG_CONFIG_HOME", missing.string()}},
        {generated, {"ITEMLOAD_CONNECTION", other}},
    };
    for (const auto& [arguments, setting] : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments) + " with " + setting.first + "=" + setting.second.value_or(""));
        const ToolResult result = run(arguments, {setting});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.err, "") << "the settings are not read, so nothing is said of them";
        const QJsonArray results
            = QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).object()["results"].toArray();
        ASSERT_EQ(results.size(), 1) << result.out;
        EXPECT_EQ(results[0].toObject()["rows"].toInt(), 20);
    }
}

TEST_F(BenchToolTest, PlotThatCannotBeWrittenIsAnErrorBeforeAnythingIsMeasured)
{
    std::filesystem::create_directory(work / "folder.png");
    writeFile(work / "plain-file", "");
    // Opening a pipe for writing waits for a reader, so the plot's path must be judged by its kind
    // and not by trying to open it.
    ASSERT_EQ(::mkfifo((work / "fifo.png").c_str(), 0600), 0);
    std::filesystem::create_directory(work / "read-only");
    // The folder can be listed and entered but takes no new files, so only the missing write
    // permission can be the reason.
    std::filesystem::permissions(work / "read-only",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);

    std::vector<std::pair<std::string, std::string>> cases = {
        {"no/b.png", "there is no folder 'no'"},
        {"folder.png", "it is a folder"},
        {"plain-file/b.png", "'plain-file' is not a folder"},
        {"fifo.png", "it is not a regular file (a pipe, socket or device)"},
    };
    if (::geteuid() != 0) // root writes any folder
        cases.push_back({"read-only/b.png", "the folder 'read-only' cannot be written (Permission denied)"});
    for (const auto& [plot, why] : cases) {
        SCOPED_TRACE(plot);
        const ToolResult result = run({"--rows", "40", "--repeat", "1", "--cache", "cache", "--plot", plot});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "itemload-bench: cannot write the plot to '" + plot + "': " + why + "\n");
        EXPECT_EQ(result.out, "");
        // Checked after each case, and the cache folder is never made by the test itself, so its
        // presence would mean that work began before the plot's path was refused.
        EXPECT_FALSE(std::filesystem::exists(work / "cache")) << "a database was made for a run that cannot end well";
    }
}

TEST_F(BenchToolTest, ResultsArePrintedBeforeAPlotThatFailsToBeWritten)
{
    gendb::generateItemDatabase(work / "good.mdb", 20);
    // Files of at most 32 KB: room for the table, none for the picture.
    const ToolResult result
        = runAfter("trap '' XFSZ; ulimit -f 64", {"--db", "good.mdb", "--repeat", "1", "--plot", "bench.png"});

    // The shell ignores the signal for files over the limit, and an ignored signal stays ignored
    // in the program it starts. The write therefore fails with an error the bench can report,
    // where the signal would have killed it.
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.err, "itemload-bench: cannot write the plot to 'bench.png': File too large\n");
    // A database given by path has no shape, which the table shows as "-" where the JSON has null.
    EXPECT_TRUE(hasRow(result.out, "-", "20")) << result.out;
    std::vector<std::string> left;
    // The captured output lies in another folder, so a temporary or half-written plot would be the
    // only other entry here.
    for (const auto& entry : std::filesystem::directory_iterator(work.path()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"good.mdb"}) << "no part of a plot is left";
}

// A link at the plot's path is replaced by the plot; what it names is left as it was, or not made.
TEST_F(BenchToolTest, PlotReplacesALinkOfTheUsersOwnAndNeverWritesWhatItNames)
{
    gendb::generateItemDatabase(work / "good.mdb", 20);
    writeFile(work / "kept.png", "mine");
    // One link names a file that exists and the other a file that does not. Writing through them
    // would change the first and create the second.
    const std::pair<std::string, std::string> links[] = {{"to-kept.png", "kept.png"}, {"to-nothing.png", "new.png"}};
    for (const auto& [link, target] : links) {
        SCOPED_TRACE(link);
        std::filesystem::create_symlink(target, work / link);
        const ToolResult result = run({"--db", "good.mdb", "--repeat", "1", "--plot", link});
        ASSERT_EQ(result.exitCode, 0) << result.err;
        // symlink_status looks at the link itself. Following it would also find a regular file if
        // the link were still there and the plot had gone through it.
        EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(work / link)));
        EXPECT_EQ(testsupport::readWholeFile(work / link).substr(0, 8), "\x89PNG\r\n\x1a\n");
    }
    // Cut to 16 bytes, so that a failure prints a short text and not a whole picture.
    EXPECT_EQ(testsupport::readWholeFile(work / "kept.png").substr(0, 16), "mine");
    // Asked without following links, so that a dangling link left at this path would count as
    // well.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(work / "new.png")));
}

// Another user's link in a shared folder such as /tmp, naming a file of the user's or one
// yet to be made there, is refused before anything is measured.
TEST_F(BenchToolTest, PlotAtAnotherUsersLinkIsRefusedBeforeAnythingIsMeasured)
{
    if (!adotest::canActAs(adotest::User::Root))
        GTEST_SKIP() << "only root can act as another user to plant the link";
    writeFile(work / "mine.png", "mine");
    const std::filesystem::path shared = work / "shared";
    std::filesystem::create_directory(shared);
    // The same rights as /tmp: anyone may create entries, but the sticky bit lets only their
    // owner, the folder's owner or root remove them.
    std::filesystem::permissions(shared, std::filesystem::perms::all | std::filesystem::perms::sticky_bit);
    // A relative target is resolved from the link's own folder, so "../mine.png" is the file in
    // the work folder.
    const std::pair<std::string, std::string> links[] = {{"bench.png", "../mine.png"}, {"new.svg", "../new.svg"}};
    for (const auto& [link, target] : links) {
        const std::string planted = adotest::runAs(adotest::User::Plain, [&] {
            std::filesystem::create_symlink(target, shared / link);
            return std::string("planted");
        });
        // Without the links the runs below would meet an ordinary free path and prove nothing, so
        // the test stops if planting failed.
        ASSERT_EQ(planted, "planted");
    }
    for (const auto& [link, target] : links) {
        SCOPED_TRACE(link);
        const std::string plot = "shared/" + link;
        const ToolResult result = run({"--rows", "40", "--repeat", "1", "--cache", "cache", "--plot", plot});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "itemload-bench: cannot write the plot to '" + plot + "': it is a link of another user\n");
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(std::filesystem::exists(work / "cache")) << "a database was made for a run that cannot end well";
        // Refusing must not remove the link either; it is still there, and still a link.
        EXPECT_TRUE(std::filesystem::is_symlink(shared / link));
    }
    EXPECT_EQ(testsupport::readWholeFile(work / "mine.png").substr(0, 16), "mine");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(work / "new.svg")));
    // Counts the entries of the folder: the two links and nothing else, such as a temporary file
    // for the plot.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(shared), {}), 2) << "no file is left beside the links";
}

TEST_F(BenchToolTest, ADatabaseThatFailsEndsTheRunButTheResultsBeforeItArePrinted)
{
    // The third of four databases is no database: the two before it are measured, the last is not.
    std::filesystem::create_directories(work / "cache");
    // The cache is given as a relative path, but the message holds the full one with links
    // resolved, so the expected path is built from the canonical folder.
    const std::filesystem::path broken = std::filesystem::canonical(work.path()) / "cache" / "items-default-60.mdb";
    // The bench takes a file already at this name as its cached database, which is how the test
    // gets a failure into the middle of a run.
    writeFile(broken, "not a database at all");
    const std::string error = "'" + broken.string()
        + "' is not a database or is damaged: cannot run the item query on it: file is not a database";
    const std::vector<std::string> run4 = {"--rows", "30,60", "--repeat", "1", "--cache", "cache"};
    // Puts the shared arguments before those of one case, so that the three output formats are
    // tried on the same run.
    auto with = [&](std::vector<std::string> more) {
        more.insert(more.begin(), run4.begin(), run4.end());
        return more;
    };

    const ToolResult json = run(with({"--json", "--plot", "bench.svg"}));
    EXPECT_EQ(json.exitCode, 1);
    EXPECT_EQ(json.err, "itemload-bench: " + error + "\n");
    const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object();
    const QJsonArray results = report["results"].toArray();
    // The order is default and item-master at 30 rows, then default at 60, which fails. The run
    // ends there, so item-master at 60 is never tried.
    ASSERT_EQ(results.size(), 2) << json.out;
    EXPECT_EQ(results[0].toObject()["shape"].toString().toStdString(), "default");
    EXPECT_EQ(results[1].toObject()["shape"].toString().toStdString(), "item-master");
    EXPECT_EQ(results[1].toObject()["rows"].toInt(), 30);
    const QJsonObject failure = report["failure"].toObject();
    EXPECT_EQ(failure["error"].toString().toStdString(), error) << json.out;
    // The list holds both the database that failed and the one after it that was not reached.
    EXPECT_EQ(failure["not_measured"].toArray(), QJsonArray({"default, 60 rows", "item-master, 60 rows"})) << json.out;
    // The plot is written in spite of the failure, and carries the note in its own text, since a
    // picture may be passed on without the report.
    const std::string plot = testsupport::readWholeFile(work / "bench.svg");
    EXPECT_NE(plot.find("INCOMPLETE, not measured: default, 60 rows; item-master, 60 rows"), std::string::npos)
        << "the plot of what was measured says what it lacks";

    const ToolResult table = run(run4);
    EXPECT_EQ(table.exitCode, 1);
    EXPECT_EQ(table.err, "itemload-bench: " + error + "\n");
    EXPECT_TRUE(hasRow(table.out, "item-master", "30")) << table.out;
    EXPECT_FALSE(hasRow(table.out, "default", "60")) << table.out;
    // The table repeats the error on stdout, next to the partial results, so that saved output
    // does not pass for a complete run.
    EXPECT_NE(table.out.find("\nINCOMPLETE, the run stopped at a failure: " + error
                             + "\nnot measured: default, 60 rows; item-master, 60 rows\n"),
              std::string::npos)
        << table.out;

    const ToolResult markdown = run(with({"--markdown"}));
    EXPECT_EQ(markdown.exitCode, 1);
    EXPECT_NE(markdown.out.find("\n| item-master | 30 | "), std::string::npos) << markdown.out;
    EXPECT_NE(markdown.out.find("\n**Incomplete**, the run stopped at a failure: "), std::string::npos) << markdown.out;
}

TEST_F(BenchToolTest, OutputThatCannotBeWrittenIsAnError)
{
    gendb::generateItemDatabase(work / "good.mdb", 20);
    // Takes in the short outputs too. A few bytes can sit in a buffer until the program ends, so
    // their failure is seen only if the output is flushed and checked before the exit code is
    // chosen.
    const std::vector<std::string> cases[] = {
        {"--db", "good.mdb", "--repeat", "1", "--json"},
        {"--db", "good.mdb", "--repeat", "1"},
        {"--help"},
        {"--version"},
        {"--clean-cache", "--cache", "cache"},
    };
    for (const auto& arguments : cases) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        // Writes to /dev/full fail as on a full disk. An exec with nothing but a redirection
        // changes the shell's own stdout, which the bench then inherits; stderr stays readable.
        const ToolResult result = runAfter("exec >/dev/full", arguments);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "itemload-bench: cannot write the output (stdout): No space left on device\n");
    }
}

TEST_F(BenchToolTest, ConnectionStringTheBenchCannotUseIsAUsageErrorBeforeAnythingIsOpened)
{
    const std::pair<std::string, std::string> cases[] = {
        {"Provider=Other;Data Source=missing.mdb;Password=secret",
         "--connection names the provider 'Other'; it takes Provider=PostgreSQL, Provider=ODBC or "
         "Provider=Microsoft.Jet.OLEDB.4.0"},
        {"Data Source=missing.mdb;Password=secret",
         "--connection names no Provider; it takes Provider=PostgreSQL, Provider=ODBC or "
         "Provider=Microsoft.Jet.OLEDB.4.0"},
        {"Provider=PostgreSQL;Password=secret;junk",
         "--connection is not one of Key=Value settings separated by ';' (Invalid connection string attribute)"},
    };
    for (const auto& [connection, message] : cases) {
        SCOPED_TRACE(message);
        // The plot's folder is missing too, but the command line is checked first.
        const ToolResult result = run({"--connection", connection, "--plot", "no/b.png"});
        // A missing plot folder or database would end with 1, so a 2 shows that the string was
        // judged before either was looked at.
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, "itemload-bench: " + message + "\nTry 'itemload-bench --help'.\n");
        EXPECT_EQ(result.out, "");
    }
}

TEST_F(BenchToolTest, EmptyTableMeasuresWhatALoadCostsBesidesItsRows)
{
    const ToolResult result = run({"--rows", "0", "--shape", "default", "--repeat", "1", "--json", "--cache", "cache"});

    ASSERT_EQ(result.exitCode, 0) << result.err;
    const QJsonArray results
        = QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).object()["results"].toArray();
    ASSERT_EQ(results.size(), 1) << result.out;
    const QJsonObject r = results[0].toObject();
    // The fallback of -1 matters: a missing key would otherwise read as 0 and pass.
    EXPECT_EQ(r["rows"].toInt(-1), 0);
    EXPECT_TRUE(r["bulk_seconds"].isDouble());
    // The time per row would be a division by zero, so the key is left out, while the time of the
    // whole load is still given.
    EXPECT_FALSE(r.contains("bulk_seconds_per_row")) << "no time per row without rows";
    EXPECT_TRUE(std::filesystem::exists(work / "cache" / "items-default-0.mdb"));
}

TEST_F(BenchToolTest, CleanCacheRemovesOnlyTheGeneratedDatabases)
{
    std::filesystem::create_directories(work / "cache");
    gendb::generateItemDatabase(work / "cache" / "items-default-10.mdb", 10);
    gendb::generateItemDatabase(work / "cache" / "items-item-master-10.mdb", 10);
    // Shares the folder with the databases but not their kind of name, so it must survive.
    writeFile(work / "cache" / "notes.txt", "mine");

    const ToolResult result = run({"--clean-cache", "--cache", "cache"});

    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The text behind the bracket is not compared; the count of 2 shows that the notes were not
    // taken for a database.
    EXPECT_EQ(result.out.rfind("Removed 2 generated databases (", 0), 0u) << result.out;
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(work / "cache"))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"notes.txt"});
}

TEST_F(BenchToolTest, ProgressIsOneUpdatingLineOnATerminal)
{
    gendb::generateItemDatabase(work / "good.mdb", 50);
    // The results go to a file while the terminal gets the progress. This helper does not pass
    // through start(), so the runtime folder is handed over here as well, to keep Qt's warning off
    // the line.
    const testsupport::TerminalResult result =
        testsupport::runOnTerminal(BENCH_EXECUTABLE, {"--db", "good.mdb", "--repeat", "2"}, work.path(),
                                   output / "out.txt", {{"XDG_RUNTIME_DIR", runtime.string()}});
    const std::string& shown = result.shown;

    ASSERT_TRUE(result.exitedWithZero) << shown;
    for (const char* step : {"good.mdb: scan, run 1 of 2", "good.mdb: bulk load, run 2 of 2",
                             "good.mdb: row-by-row load, run 2 of 2"})
        EXPECT_NE(shown.find(step), std::string::npos) << step << " in " << shown;
    EXPECT_EQ(shown.find('\n'), std::string::npos) << "one line, rewritten in place: " << shown;
    // The last four characters are a carriage return and the three of the sequence that erases to
    // the end of the line, so nothing of the progress stays on the screen.
    EXPECT_EQ(shown.substr(shown.size() - 4), "\r\033[K") << "the line is cleared at the end";
    // The results name the database by its full path, although the argument was relative.
    EXPECT_NE(testsupport::readWholeFile(output / "out.txt").find("database: " + (work / "good.mdb").string()),
              std::string::npos);
}

} // namespace
