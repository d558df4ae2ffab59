/*
 * Runs the item generator and the load bench as child processes against a MariaDB or PostgreSQL
 * database reached through ODBC, and checks exit codes, messages and the table they leave. The
 * parameterised fixture runs each test once per backend and owns the database, the folders and the
 * environment given to the tools. Expected rows are not stored: they are generated again from the
 * same count, seed and shape, then sorted to match what the server returns. Two tests also call
 * the library's write functions directly, to set up a table or to cause a failure by choosing
 * column types. Connection strings carry the password, so the tests search the tools' output for
 * it.
 */
#include "MariaPause.h"
#include "OdbcDatabase.h"
#include "TerminalRun.h"
#include "ToolProcess.h"

#include "gendb/GenDbError.h"
#include "gendb/ItemGenerator.h"
#include "gendb/ServerItemTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace {

using gendb::ItemRow;
using gendb::ItemShape;
using odbctest::Backend;
using pgtest::item;
using pgtest::Rows;
using testsupport::EnvironmentChange;
using testsupport::ToolProcess;
using testsupport::ToolResult;

// The bench test fills the table and works out the expected payload from this same pair, so both
// uses must change together.
constexpr std::size_t kRows = 300;
constexpr std::uint64_t kSeed = 4;

// Relies on generateItem giving the same item for the same index, seed and shape, here as in the
// tool's own process. Indexes start at 0, as the order of generation matters to the values.
std::vector<ItemRow> generated(std::size_t count, std::uint64_t seed, ItemShape shape)
{
    std::vector<ItemRow> rows;
    for (std::size_t i = 0; i < count; ++i)
        rows.push_back(gendb::generateItem(i, seed, shape));
    return rows;
}

// Rows as the server gives them back: in item_no order, nulls as "<null>".
Rows asServerRows(std::vector<ItemRow> items)
{
    // Compares item_no as strings, so "A10" sorts before "A2". The value is dereferenced without a
    // check, so each item needs a non-null item_no.
    std::sort(items.begin(), items.end(),
              [](const ItemRow& a, const ItemRow& b) { return *a.values[0] < *b.values[0]; });
    Rows rows;
    for (const ItemRow& row : items) {
        std::vector<std::string> values;
        for (const auto& value : row.values)
            values.push_back(value.value_or("<null>"));
        rows.push_back(std::move(values));
    }
    return rows;
}

// Catches only GenDbError; another exception passes through and fails the test. If nothing is
// thrown, a failure is recorded but the test goes on, so the caller's comparison is reported too.
std::string genDbErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const gendb::GenDbError& error) {
        return error.what();
    }
    ADD_FAILURE() << "no GenDbError";
    return {};
}

// A fresh database for each test and backend. Googletest sets the parameter before it makes the
// fixture, so GetParam() may already be used where the members are initialised.
class ToolsOverOdbc : public ::testing::TestWithParam<Backend> {
protected:
    ToolsOverOdbc()
    {
        // Qt warns on stderr without a runtime folder; a test's own keeps stderr to the tools' words.
        std::filesystem::create_directories(runtime);
        // Replaces the whole mode, leaving group and others no access, because Qt also warns about
        // a runtime folder that is open to others.
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    }
    bool onMariaDB() const { return GetParam() == Backend::MariaDB; }
    std::vector<EnvironmentChange> environment() const
    {
        // The window must take the bench's connection, not one from the environment.
        return {{"XDG_RUNTIME_DIR", runtime.string()},
                {"ITEMLOAD_CONNECTION", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/no/such/db1.mdb"}};
    }
    // Blocks until the tool has ended, so the table can be compared as soon as this returns.
    ToolResult bench(const std::vector<std::string>& arguments)
    {
        return ToolProcess(BENCH_EXECUTABLE, arguments, work.path(), output.path(), environment()).wait();
    }
    ToolResult gendb(const std::vector<std::string>& arguments)
    {
        return ToolProcess(GENDB_EXECUTABLE, arguments, work.path(), output.path(), environment()).wait();
    }
    std::string password() const { return database.password(); }
    // Joins the columns in table order into one string, such as "item_no varchar(20); item_name
    // varchar(100); ". The schema condition keeps out a table of the same name elsewhere; MariaDB
    // treats a database as a schema, hence the two functions.
    std::string columnTypes()
    {
        std::string types;
        for (const auto& row : database.rows(
                 "select column_name, data_type, character_maximum_length from information_schema.columns"
                 " where table_name = 'bas_item_master' and table_schema = "
                 + std::string(onMariaDB() ? "database()" : "current_schema()") + " order by ordinal_position"))
            types += row[0] + " " + row[1] + "(" + row[2] + "); ";
        return types;
    }
    std::string rowCount() { return database.scalar("select count(*) from bas_item_master"); }

    odbctest::OdbcDatabase database{GetParam()};
    testsupport::TempFolder work;
    testsupport::TempFolder output;
    // Must stay below output, since members are initialised in the order they are declared and
    // this path is built from that folder.
    const std::filesystem::path runtime = output / "runtime";
};

TEST_P(ToolsOverOdbc, TheGeneratorWritesBothShapesWithTheirTypesAndRefusesAnExistingTableUnlessForced)
{
    // No --shape is given, so this run also checks which shape is the default.
    const ToolResult first = gendb({"--connection", database.connectionString(), "--rows", "600", "--seed", "5"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, "Wrote 600 items to bas_item_master in the database '" + database.label() + "'\n");
    EXPECT_EQ(database.itemRows(), asServerRows(generated(600, 5, ItemShape::Default)));
    // PostgreSQL's information_schema spells varchar out in its standard form.
    const std::string varchar = onMariaDB() ? "varchar" : "character varying";
    std::string defaultTypes = "item_no " + varchar + "(20); item_name " + varchar + "(100); ";
    for (int i = 1; i <= 8; ++i)
        defaultTypes += "item_" + std::to_string(i) + " " + varchar + "(255); ";
    EXPECT_EQ(columnTypes(), defaultTypes);

    // Asks for 5 rows where 600 exist, so the count below would show a replaced table as well as
    // an emptied one.
    const ToolResult refused = gendb({"--connection", database.connectionString(), "--rows", "5"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err,
              "itemload-gendb: the table 'bas_item_master' already exists in the database '" + database.label()
                  + "'; use --force to replace it\n");
    EXPECT_EQ(rowCount(), "600");

    // Count, seed and shape all differ from the first run, so rows or columns left over from it
    // would show in the comparisons.
    const ToolResult forced = gendb({"--connection", database.connectionString(), "--rows", "700", "--seed", "9",
                                     "--shape", "item-master", "--force"});
    ASSERT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(database.itemRows(), asServerRows(generated(700, 9, ItemShape::ItemMaster)));
    // The default shape gives item_name 100 characters and this one 50, which proves that the
    // table itself was replaced and not just its rows.
    EXPECT_NE(columnTypes().find("item_name " + varchar + "(50); "), std::string::npos) << columnTypes();
    for (const std::string& output : {first.out + first.err, forced.out + forced.err})
        EXPECT_EQ(output.find(password()), std::string::npos);
}

TEST_P(ToolsOverOdbc, AWriteThatFailsOrIsCutShortLeavesTheTableAsItWas)
{
    gendb::writeServerItems(database.connectionString(), {item({"OLD1", "kept"}), item({"OLD2", "kept too"})});
    gendb::TableOptions narrow;
    // One type for each of the ten columns, with item_no then narrowed to 3 characters. "A1" fits
    // and "TOO LONG" has 8, so the write fails at row 2, after a good row.
    narrow.declaredTypes.assign(10, "varchar(50)");
    narrow.declaredTypes[0] = "varchar(3)";
    const std::string refused = "The database '" + database.label() + "' refused the change: ";
    EXPECT_EQ(genDbErrorOf([&] {
                  gendb::writeServerItems(database.connectionString(), {item({"A1"}), item({"TOO LONG"})}, narrow,
                                          gendb::Overwrite::Yes);
              }),
              refused
                  + (onMariaDB() ? "Data too long for column 'item_no' at row 2."
                                 : "value too long for type character varying(3)."));
    const Rows old = asServerRows({item({"OLD1", "kept"}), item({"OLD2", "kept too"})});
    EXPECT_EQ(database.itemRows(), old);
    if (onMariaDB()) {
        // Outside strict mode the server would cut the value with only a warning.
        EXPECT_EQ(genDbErrorOf([&] {
                      // The driver runs the INITSTMT statement as it connects, so strict mode is
                      // off for this session alone. The braces quote a value that contains an
                      // equals sign.
                      gendb::writeServerItems(database.connectionString("INITSTMT={SET SESSION sql_mode = ''}"),
                                              {item({"A1"}), item({"TOO LONG"})}, narrow, gendb::Overwrite::Yes);
                  }),
                  refused + "Data truncated for column 'item_no' at row 2.");
        EXPECT_EQ(database.itemRows(), old);
    }

    // Far more rows than get sent before the signal comes.
    ToolProcess tool(GENDB_EXECUTABLE, {"--connection", database.connectionString(), "--rows", "10000000", "--force"},
                     work.path(), output.path(), environment());
    // Looks for the tool's statement from the test's own connection. The polling query begins with
    // "select", so it does not count itself. PostgreSQL keeps showing the last statement of an
    // idle session, so a moment between two inserts matches there too.
    const std::string writing = onMariaDB()
        ? "select count(*) from information_schema.processlist where db = '" + database.name()
            + "' and info like 'INSERT %'"
        : "select count(*) from pg_stat_activity where datname = '" + database.name() + "' and query like 'INSERT %'";
    bool inserting = false;
    // At most 2000 tries with 5 ms between them, so about 10 seconds plus the time of the queries,
    // ending at the first insert seen.
    for (int attempt = 0; attempt < 2000 && !inserting; ++attempt) {
        inserting = database.scalar(writing) != "0";
        if (!inserting)
            ::usleep(5000);
    }
    // A signal sent before the first insert would not show that a half-done write is undone.
    ASSERT_TRUE(inserting);
    ASSERT_EQ(::kill(tool.pid(), SIGINT), 0);
    const ToolResult interrupted = tool.wait();
    // The tool has to die of the signal rather than exit with a code, so that its caller can tell
    // an interruption from a failure.
    EXPECT_EQ(interrupted.signal, SIGINT) << interrupted.err;
    EXPECT_EQ(database.itemRows(), old);
    // What the interrupted write left beside the table is gone with the next write.
    gendb::writeServerItems(database.connectionString(), {item({"NEW1"})}, {}, gendb::Overwrite::Yes);
    EXPECT_EQ(database.itemRows(), asServerRows({item({"NEW1"})}));
    // MariaDB commits implicitly when a table is created, so a rollback cannot remove a helper
    // table there. Exactly one table left means the later write cleared it away.
    if (onMariaDB()) {
        EXPECT_EQ(database.scalar("select count(*) from information_schema.tables where table_schema = database()"),
                  "1");
    }
}

TEST_P(ToolsOverOdbc, TheBenchMeasuresThroughTheDriverAndNamesItWithoutThePassword)
{
    gendb::TableOptions options;
    options.shape = ItemShape::ItemMaster;
    // Overwrite::No is enough because the database is new and has no such table yet.
    gendb::generateServerItems(database.connectionString(), kRows, kSeed, gendb::Overwrite::No, options);
    const std::string shown = database.shownConnectionString();

    const ToolResult json = bench({"--connection", database.connectionString(), "--repeat", "2", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.err, "");
    EXPECT_EQ(json.out.find(password()), std::string::npos) << json.out;
    const QJsonObject r
        = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object()["results"].toArray()[0].toObject();
    EXPECT_EQ(r["database"].toString().toStdString(), shown);
    EXPECT_EQ(r["scan_mode"].toString().toStdString(), "ODBC block fetch");
    EXPECT_EQ(r["server"].toString().toStdString(), onMariaDB() ? "MariaDB" : "PostgreSQL");
    // The space ends the driver's file name; what follows it is not checked, as it depends on the
    // installed driver.
    EXPECT_TRUE(r["odbc_driver"].toString().startsWith(onMariaDB() ? "libmaodbc.so " : "psqlodbcw.so ")) << json.out;
    EXPECT_EQ(r["rows"].toInt(), int(kRows));
    // Adds up bytes, not characters, with 0 for a null, over the same items that were written
    // above.
    std::uint64_t payload = 0;
    for (const ItemRow& row : generated(kRows, kSeed, ItemShape::ItemMaster))
        for (const auto& value : row.values)
            payload += value ? value->size() : 0;
    // JSON numbers are read as doubles, which hold whole numbers exactly up to 2^53, far more than
    // 300 items need.
    EXPECT_EQ(std::uint64_t(r["payload_bytes"].toDouble()), payload);

    const ToolResult table = bench({"--connection", database.connectionString(), "--repeat", "1"});
    ASSERT_EQ(table.exitCode, 0) << table.err;
    EXPECT_NE(table.out.find("database: " + shown + " (" + (onMariaDB() ? "MariaDB " : "PostgreSQL ")),
              std::string::npos)
        << table.out;
    EXPECT_NE(table.out.find("\nscan (ODBC block fetch): "), std::string::npos) << table.out;
    EXPECT_EQ(table.out.find(password()), std::string::npos);

    // The JSON run above demands an empty stderr, so progress is looked for in a run on a terminal
    // instead.
    const testsupport::TerminalResult terminal
        = testsupport::runOnTerminal(BENCH_EXECUTABLE, {"--connection", database.connectionString(), "--repeat", "1"},
                                     work.path(), output / "out.txt", environment());
    ASSERT_TRUE(terminal.exitedWithZero) << terminal.shown;
    EXPECT_NE(terminal.shown.find(database.label() + ": bulk load, run 1 of 1"), std::string::npos) << terminal.shown;
    EXPECT_EQ(terminal.shown.find(password()), std::string::npos) << terminal.shown;
}

TEST_P(ToolsOverOdbc, FailuresOfBothToolsNameTheDatabaseButNeverThePassword)
{
    std::string wrong = database.connectionString();
    // The wrong password still contains the right one, for example "Wrongabc" for "abc". The
    // searches below therefore also catch a message that repeats the password as it was typed.
    wrong.replace(wrong.find(password()), password().size(), "Wrong" + password());
    // The shown form leaves the password out, so it is the same for the wrong and the right
    // connection string.
    const std::string shownWrong = database.shownConnectionString();
    const std::string login
        = "The database '" + database.label() + "' refused the login of user 'itemload': the password is wrong.";
    const ToolResult benchRun = bench({"--connection", wrong, "--repeat", "1"});
    EXPECT_EQ(benchRun.exitCode, 1);
    EXPECT_EQ(benchRun.err, "itemload-bench: the scan of '" + shownWrong + "' cannot start: " + login + "\n");
    // This test never writes a table, so the login succeeds and the scan is the first thing to
    // fail.
    const ToolResult empty = bench({"--connection", database.connectionString(), "--repeat", "1"});
    EXPECT_EQ(empty.err,
              "itemload-bench: the scan of '" + database.shownConnectionString()
                  + "' failed: Table "
                    "'bas_item_master' not found in database '"
                  + database.label() + "'.\n");
    const ToolResult genRun = gendb({"--connection", wrong, "--rows", "3"});
    EXPECT_EQ(genRun.exitCode, 1);
    EXPECT_EQ(genRun.err, "itemload-gendb: " + login + "\n");
    for (const ToolResult* result : {&benchRun, &empty, &genRun}) {
        EXPECT_EQ(result->out, "");
        EXPECT_EQ(result->err.find(password()), std::string::npos) << result->err;
    }
}

// The backend's name becomes the end of each test's name, so it must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Via, ToolsOverOdbc, ::testing::Values(Backend::MariaDB, Backend::PostgreSQL),
                         [](const auto& info) { return odbctest::backendName(info.param); });

} // namespace
