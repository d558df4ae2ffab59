/*
 * Runs the bench executable as a separate process against a PostgreSQL database filled with
 * generated items, and checks its exit code, output and error text. The fixture fills the table
 * once per test and passes an environment in which only the connection on the command line can
 * work. Expected figures are computed from the same generator and seed as the table. The password
 * is looked for in what the bench prints in each form of output. A second fixture brings its own
 * server, since freezing a shared one would disturb other tests.
 */
#include "Joined.h"
#include "ServerDatabase.h"
#include "ServerPause.h"
#include "TerminalRun.h"
#include "ToolProcess.h"

#include "gendb/ItemGenerator.h"
#include "gendb/ServerItemTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

namespace {

using testsupport::EnvironmentChange;
using testsupport::ToolProcess;
using testsupport::ToolResult;

// Used both to fill the table and to work out the expected figures, so the two cannot drift apart.
constexpr std::size_t kRows = 300;
constexpr std::uint64_t kSeed = 4;

// The bytes of the generated items' values, nulls counting none.
std::uint64_t payloadOf(std::size_t count, std::uint64_t seed, gendb::ItemShape shape)
{
    // Items are generated again from index, seed and shape rather than read from the server, so
    // the sum matches the table only if all three are those it was filled with. Sizes are in
    // bytes, not characters.
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < count; ++i)
        for (const auto& value : gendb::generateItem(i, seed, shape).values)
            bytes += value ? value->size() : 0;
    return bytes;
}

class BenchOverServer : public ::testing::Test {
protected:
    // Derived fixtures pass a server of their own, which must already exist and must outlive the
    // database made on it here.
    explicit BenchOverServer(const pgtest::Server& server = pgtest::sharedServer()) : database(server)
    {
        // Qt warns on stderr without a runtime folder; a test's own keeps stderr to the bench's words.
        std::filesystem::create_directories(runtime);
        // Qt also warns when others can enter the runtime folder, so it is left to its owner
        // alone.
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        gendb::TableOptions options;
        // The tests' payloadOf() calls name the same shape; another one here would change the
        // expected byte count.
        options.shape = gendb::ItemShape::ItemMaster;
        gendb::generateServerItems(database.connectionString(), kRows, kSeed, gendb::Overwrite::No, options);
    }

    std::vector<EnvironmentChange> environment() const
    {
        // The window must take the bench's connection, not one from the environment.
        return {{"XDG_RUNTIME_DIR", runtime.string()},
                {"ITEMLOAD_CONNECTION", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/no/such/db1.mdb"}};
    }
    // Blocks until the bench has ended, so whatever should happen during the run has to be started
    // beforehand.
    ToolResult run(const std::vector<std::string>& arguments)
    {
        return ToolProcess(BENCH_EXECUTABLE, arguments, work.path(), output.path(), environment()).wait();
    }
    // The connection string as the bench shows it.
    std::string shown() const
    {
        // Built by hand, without the password, so that the tests compare with fixed words and not
        // with the output of the code they check.
        return "Provider=PostgreSQL;Data Source=" + database.server().folder().string() + ";Port=5432;Initial Catalog="
               + database.name() + ";User ID=itemload";
    }
    std::string password() const { return database.server().password(); }

    pgtest::ServerDatabase database;
    testsupport::TempFolder work;
    testsupport::TempFolder output;
    // Declared after output, from which its initializer takes the path.
    const std::filesystem::path runtime = output / "runtime";
};

TEST_F(BenchOverServer, JsonGivesTheServersFiguresAndTheScanModeWithoutThePassword)
{
    const ToolResult result = run({"--connection", database.connectionString(), "--repeat", "2", "--json"});

    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.err, "");
    // Searches the raw text before parsing, so a password in any field, or outside the JSON, is
    // found.
    EXPECT_EQ(result.out.find(password()), std::string::npos) << result.out;
    const QJsonObject report = QJsonDocument::fromJson(QByteArray::fromStdString(result.out)).object();
    const QJsonArray results = report["results"].toArray();
    ASSERT_EQ(results.size(), 1) << result.out;
    const QJsonObject r = results[0].toObject();
    EXPECT_EQ(r["database"].toString().toStdString(), shown());
    EXPECT_TRUE(r["shape"].isNull());
    EXPECT_EQ(r["scan_mode"].toString().toStdString(), "libpq single-row");
    EXPECT_TRUE(r["server_version"].toString().startsWith("15.")) << result.out;
    EXPECT_EQ(r["rows"].toInt(), int(kRows));
    // JSON numbers are read as doubles, which hold whole numbers exactly up to 2^53, far above the
    // bytes of 300 items.
    EXPECT_EQ(std::uint64_t(r["payload_bytes"].toDouble()), payloadOf(kRows, kSeed, gendb::ItemShape::ItemMaster));
    // Two samples of each kind, one for each run that --repeat 2 asks for.
    for (const char* samples : {"scan_samples", "bulk_samples", "row_by_row_samples"})
        EXPECT_EQ(r[samples].toArray().size(), 2) << samples;
}

TEST_F(BenchOverServer, TablesNameTheDatabaseAndTheScanModeWithoutThePassword)
{
    // The second entry only repeats the count already given, so it leaves the format at its
    // default and the loop covers both tables.
    for (const std::string format : {"--markdown", "--repeat=1"}) {
        SCOPED_TRACE(format);
        const ToolResult result = run({"--connection", database.connectionString(), "--repeat", "1", format});

        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_EQ(result.out.find(password()), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("database: " + shown() + " (PostgreSQL 15."), std::string::npos) << result.out;
        EXPECT_NE(result.out.find("\nscan (libpq single-row): "), std::string::npos) << result.out;
        // The spaces around the number keep 300 from matching inside a longer figure such as
        // 13000.
        EXPECT_NE(result.out.find(testsupport::joined({" ", std::to_string(kRows), " "})), std::string::npos)
            << result.out;
    }
}

TEST_F(BenchOverServer, FailuresNameTheDatabaseButNeverThePassword)
{
    const std::string label = database.server().folder().string() + ":5432/" + database.name();
    std::string wrongPassword = database.connectionString();
    // The wrong password still contains the right one, so a search for password() also finds the
    // wrong one if it is shown. replace() throws if the password is not in the string, so the case
    // cannot quietly run with a good login.
    wrongPassword.replace(wrongPassword.find(password()), password().size(), "Wrong" + password());
    // A database without the item table: the login works and the failure comes only from the
    // query.
    pgtest::ServerDatabase empty;
    const std::string emptyLabel = empty.server().folder().string() + ":5432/" + empty.name();
    const std::string emptyShown = "Provider=PostgreSQL;Data Source=" + empty.server().folder().string()
                                   + ";Port=5432;Initial Catalog=" + empty.name() + ";User ID=itemload";

    // A refused login stops the scan before it starts, while a missing table fails it once begun,
    // hence "cannot start" and "failed". The messages are compared whole, so any extra word on
    // stderr fails the test too.
    const std::pair<std::string, std::string> cases[] = {
        {wrongPassword, "the scan of '" + shown() + "' cannot start: The database '" + label
                            + "' refused the login of user 'itemload': the password is wrong.\n"},
        {empty.connectionString(), "the scan of '" + emptyShown + "' failed: Table 'bas_item_master' not found in "
                                       "database '" + emptyLabel + "'.\n"},
    };
    for (const auto& [connection, message] : cases) {
        SCOPED_TRACE(message);
        const ToolResult result = run({"--connection", connection, "--repeat", "1"});
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_EQ(result.err, "itemload-bench: " + message);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(result.err.find(password()), std::string::npos) << "shows the password";
    }
}

TEST_F(BenchOverServer, ProgressLineNamesTheDatabaseWithoutThePassword)
{
    // The progress line is looked for on a terminal, while the report goes to out.txt; both places
    // are searched for the password.
    const testsupport::TerminalResult result =
        testsupport::runOnTerminal(BENCH_EXECUTABLE, {"--connection", database.connectionString(), "--repeat", "1"},
                                   work.path(), output / "out.txt", environment());

    ASSERT_TRUE(result.exitedWithZero) << result.shown;
    // The progress line names the database by folder and name, without the port that the error
    // messages carry.
    const std::string name = database.server().folder().string() + "/" + database.name();
    EXPECT_NE(result.shown.find(name + ": bulk load, run 1 of 1"), std::string::npos) << result.shown;
    EXPECT_EQ(result.shown.find(password()), std::string::npos) << result.shown;
    EXPECT_EQ(testsupport::readWholeFile(output / "out.txt").find(password()), std::string::npos);
}

// Inherited first, so that the server exists before BenchOverServer makes its database there and
// is still running when that database goes.
struct OwnServer {
    pgtest::PrivateServer server_;
};

// The bench over a server of the test's own, which the test freezes (SIGSTOP) while the
// bench's first query sleeps at a pause.
class BenchOverFrozenServer : protected OwnServer, public BenchOverServer {
protected:
    BenchOverFrozenServer() : BenchOverServer(server_) {}
};

TEST_F(BenchOverFrozenServer, AFrozenServerEndsTheRunWithALostConnectionAndTheNextRunWorks)
{
    // Without these limits of two seconds the bench could wait on the frozen server without end,
    // and so would run().
    const std::string bounded = database.connectionString() + ";Network Timeout=2;Connect Timeout=2";
    // The pause is tied to the item of index 150, half way through the 300, and is set up over the
    // test's own connection.
    pgtest::pauseQueriesAt(database.direct(),
                           *gendb::generateItem(kRows / 2, kSeed, gendb::ItemShape::ItemMaster).values[0]);
    // Started before the bench because run() does not return until the bench ends. The future
    // gives back the handle that wakes the server later.
    auto freezing = pgtest::freezeWhenPaused(server_, database.name());
    const ToolResult frozen = run({"--connection", bounded, "--repeat", "1"});
    const auto stopped = freezing.get();
    EXPECT_EQ(frozen.exitCode, 1);
    const std::string label = server_.folder().string() + ":5432/" + database.name();
    // Only the end of the message is compared, leaving open which step of the run was under way.
    EXPECT_NE(frozen.err.find(": The connection to the database '" + label + "' was lost.\n"), std::string::npos)
        << frozen.err;

    // The server has to run again before anything can be asked of it, and the pause has to go
    // before the second run, which would otherwise sleep at the same item.
    stopped->resume();
    stopped->waitUntilEnded();
    pgtest::endPauses(database.direct());
    // The same limits as before, which shows that they do not get in the way of a server that
    // answers.
    const ToolResult again = run({"--connection", bounded, "--repeat", "1"});
    EXPECT_EQ(again.exitCode, 0) << again.err;
}

} // namespace
