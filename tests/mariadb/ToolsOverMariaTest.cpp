/*
 * Runs the generator and the bench as separate processes against a MariaDB server and checks their
 * exit codes, their output and what is left in the database. Expected rows are not stored: the
 * tests generate them again in process from the count, seed and shape given to the tool, and
 * compare them with what the server returns. Some tests prepare or replace the table directly
 * through the gendb functions instead of the tool. Output is also searched for the server's
 * password, which must not appear.
 */
#include "MariaFixture.h"
#include "TerminalRun.h"
#include "ToolProcess.h"

#include "gendb/GenDbError.h"
#include "gendb/ItemGenerator.h"
#include "gendb/ServerItemTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

using gendb::ItemRow;
using gendb::ItemShape;
using pgtest::Rows;
using testsupport::EnvironmentChange;
using testsupport::ToolProcess;
using testsupport::ToolResult;

// Row i is made from its index, the seed and the shape alone. Calling this with the tool's own
// arguments therefore has to give the tool's rows, and a different seed or shape gives no valid
// comparison.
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
    // The item number is dereferenced without a check, so each row needs one. Strings compare byte
    // by byte, which has to agree with the order in which the database hands the rows back.
    std::sort(items.begin(), items.end(),
              [](const ItemRow& a, const ItemRow& b) { return *a.values[0] < *b.values[0]; });
    Rows rows;
    for (const ItemRow& row : items) {
        std::vector<std::string> values;
        // A null becomes a visible marker, so it cannot be mistaken for an empty string in a
        // comparison.
        for (const auto& value : row.values)
            values.push_back(value.value_or("<null>"));
        rows.push_back(std::move(values));
    }
    return rows;
}

// The server is shared, while the database and folders are members and so are made anew for each
// test. Both tools run in the same work folder and environment, and their wait() returns only once
// the process has ended, so the database can be examined straight afterwards.
class MariaDBTools : public ::testing::Test {
protected:
    MariaDBTools()
    {
        // Qt warns on stderr without a runtime folder; a test's own keeps stderr to the tools' words.
        std::filesystem::create_directories(runtime);
        // Sets the mode to exactly 0700. Qt also warns about a runtime folder that others may
        // enter, and several tests compare stderr as a whole.
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    }
    // The connection given here points at a file that does not exist, so a tool that took it
    // instead of its --connection argument would fail visibly.
    std::vector<EnvironmentChange> environment() const
    {
        // The window must take the bench's connection, not one from the environment.
        return {{"XDG_RUNTIME_DIR", runtime.string()},
                {"ITEMLOAD_CONNECTION", "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/no/such/db1.mdb"}};
    }
    ToolResult bench(const std::vector<std::string>& arguments)
    {
        return ToolProcess(BENCH_EXECUTABLE, arguments, work.path(), output.path(), environment()).wait();
    }
    ToolResult gendb(const std::vector<std::string>& arguments)
    {
        return ToolProcess(GENDB_EXECUTABLE, arguments, work.path(), output.path(), environment()).wait();
    }
    std::string text(const std::string& more = {}) const
    {
        return mariatest::connectionString(server, database.name(), more);
    }
    // The connection string as the tools may print it: text() without its password setting. The
    // leading semicolon goes too, so no empty setting is left behind. The password must be
    // present, as erase() throws when find() gives npos.
    std::string shown() const
    {
        std::string shown = text();
        const std::string secret = ";Password=" + server.password();
        return shown.erase(shown.find(secret), secret.size());
    }
    std::string label() const { return server.label(database.name()); }
    std::string columnTypes()
    {
        std::string types;
        // Each column becomes a piece such as "item_no varchar(20) key; ", in table order. The "
        // key" part appears only for a primary key column, so one string comparison covers names,
        // types, widths and keys.
        for (const auto& row : database.rows("select column_name, data_type, character_maximum_length, column_key"
                                             " from information_schema.columns where table_name = 'bas_item_master'"
                                             " and table_schema = database() order by ordinal_position"))
            types += row[0] + " " + row[1] + "(" + row[2] + ")" + (row[3] == "PRI" ? " key" : "") + "; ";
        return types;
    }
    std::string tables()
    {
        // A single table gives just its name, and further ones are joined by commas. Comparing
        // with one name thus also shows that no working table was left behind.
        return database.scalar("select group_concat(table_name order by table_name) from information_schema.tables"
                               " where table_schema = database()");
    }

    const odbctest::MariaServer& server = odbctest::sharedMariaServer();
    // Members are initialised in the order of their declaration, so the server has to stand above
    // the database built on it, and the output folder above the runtime path inside it.
    odbctest::OdbcDatabase database{server};
    testsupport::TempFolder work;
    testsupport::TempFolder output;
    const std::filesystem::path runtime = output / "runtime";
};

TEST_F(MariaDBTools, TheGeneratorWritesBothShapesWithTheirTypesAndRefusesAnExistingTableUnlessForced)
{
    const ToolResult first = gendb({"--connection", text(), "--rows", "600", "--seed", "5"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, "Wrote 600 items to bas_item_master in the database '" + label() + "'\n");
    EXPECT_EQ(database.itemRows(), asServerRows(generated(600, 5, ItemShape::Default)));
    // The default shape has no primary key, and the comparison is exact, so an unexpected " key"
    // would fail it.
    std::string defaultTypes = "item_no varchar(20); item_name varchar(100); ";
    for (int i = 1; i <= 8; ++i)
        defaultTypes += "item_" + std::to_string(i) + " varchar(255); ";
    EXPECT_EQ(columnTypes(), defaultTypes);

    const ToolResult refused = gendb({"--connection", text(), "--rows", "5"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err,
              "itemload-gendb: the table 'bas_item_master' already exists in the database '" + label()
                  + "'; use --force to replace it\n");
    // The refused run asked for 5 rows. A count of 600 shows that it stopped before touching the
    // table.
    EXPECT_EQ(database.scalar("select count(*) from bas_item_master"), "600");

    // Count, seed and shape all differ from the first run, so rows left over from it could not
    // pass for the new ones.
    const ToolResult forced
        = gendb({"--connection", text(), "--rows", "700", "--seed", "9", "--shape", "item-master", "--force"});
    ASSERT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(database.itemRows(), asServerRows(generated(700, 9, ItemShape::ItemMaster)));
    // Only the first two columns of this shape are checked: item_no is now the key and item_name
    // narrows from 100 to 50.
    EXPECT_NE(columnTypes().find("item_no varchar(20) key; item_name varchar(50); "), std::string::npos)
        << columnTypes();
    EXPECT_EQ(tables(), "bas_item_master") << "nothing of the work left beside it";
    for (const std::string& said : {first.out + first.err, forced.out + forced.err})
        EXPECT_EQ(said.find(server.password()), std::string::npos);
}

TEST_F(MariaDBTools, AWriteThatFailsLeavesTheTableAsItWas)
{
    gendb::writeServerItems(text(), {pgtest::item({"OLD1", "kept"}), pgtest::item({"OLD2", "kept too"})});
    // Taken from the server rather than built by hand, so the later comparison covers all columns,
    // including those the two items leave unset.
    const Rows before = database.itemRows();
    // A name longer than its column: the server would cut it outside strict mode; refused either way.
    gendb::TableOptions narrow;
    // The item number fits its column, but "much too long" has 13 characters for a width of 3.
    // Overwrite::Yes permits replacing the table, so the old rows survive only if the failed write
    // leaves them in place.
    narrow.declaredTypes = {"varchar(20)", "varchar(3)"};
    narrow.columnNames = {"item_no", "item_name"};
    EXPECT_THROW(
        gendb::writeServerItems(text(), {pgtest::item({"NEW1", "much too long"})}, narrow, gendb::Overwrite::Yes),
        gendb::GenDbError);
    EXPECT_EQ(database.itemRows(), before);
    EXPECT_EQ(tables(), "bas_item_master");
}

TEST_F(MariaDBTools, TheBenchScansTheServersStreamedReadAndNamesItWithoutThePassword)
{
    gendb::TableOptions options;
    options.shape = ItemShape::ItemMaster;
    gendb::generateServerItems(text(), 300, 4, gendb::Overwrite::No, options);

    const ToolResult json = bench({"--connection", text(), "--repeat", "2", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    EXPECT_EQ(json.err, "");
    EXPECT_EQ(json.out.find(server.password()), std::string::npos) << json.out;
    const QJsonObject r
        = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object()["results"].toArray()[0].toObject();
    EXPECT_EQ(r["database"].toString().toStdString(), shown());
    // mysql_use_result is the client library's call that fetches rows one at a time instead of
    // storing the whole result first, which is what makes this a streamed read.
    EXPECT_EQ(r["scan_mode"].toString().toStdString(), "mysql_use_result");
    EXPECT_EQ(r["server"].toString().toStdString(), "MariaDB");
    EXPECT_EQ(r["rows"].toInt(), 300);
    // The payload is the sum of the values' lengths in bytes, with nulls counting as nothing. It
    // is worked out from regenerated rows, independently of the bench.
    std::uint64_t payload = 0;
    for (const ItemRow& row : generated(300, 4, ItemShape::ItemMaster))
        for (const auto& value : row.values)
            payload += value ? value->size() : 0;
    // JSON numbers are read as doubles, which hold whole numbers exactly up to 2^53, far above the
    // payload of 300 rows.
    EXPECT_EQ(std::uint64_t(r["payload_bytes"].toDouble()), payload);

    // Progress is checked in a run on a terminal, because the captured run above must leave stderr
    // empty. With one repeat the label reads "run 1 of 1".
    const testsupport::TerminalResult terminal = testsupport::runOnTerminal(
        BENCH_EXECUTABLE, {"--connection", text(), "--repeat", "1"}, work.path(), output / "out.txt", environment());
    ASSERT_TRUE(terminal.exitedWithZero) << terminal.shown;
    EXPECT_NE(terminal.shown.find(label() + ": bulk load, run 1 of 1"), std::string::npos) << terminal.shown;
    EXPECT_EQ(terminal.shown.find(server.password()), std::string::npos) << terminal.shown;
}

// Loads in parts are measured against the same readers' scan over the same ranges, which
// must bring every row the scan brings.
TEST_F(MariaDBTools, TheBenchScansInPartsWithTheLoadsReaders)
{
    gendb::TableOptions options;
    options.shape = ItemShape::ItemMaster;
    gendb::generateServerItems(text(), 300, 4, gendb::Overwrite::No, options);

    const ToolResult json = bench({"--connection", text(), "--repeat", "2", "--readers", "3", "--json"});
    ASSERT_EQ(json.exitCode, 0) << json.err;
    const QJsonObject r
        = QJsonDocument::fromJson(QByteArray::fromStdString(json.out)).object()["results"].toArray()[0].toObject();
    EXPECT_EQ(r["readers"].toInt(), 3);
    // One sample for each of the two repeats, not one for each of the three readers.
    EXPECT_EQ(r["parallel_scan_samples"].toArray().size(), 2);
    EXPECT_GT(r["parallel_scan_seconds"].toDouble(), 0.0);
    // Checks that the ratio is present as a number. Its size depends on the machine, so no value
    // is expected.
    EXPECT_TRUE(r["bulk_vs_parallel_scan"].isDouble()) << json.out;
    EXPECT_EQ(json.out.find(server.password()), std::string::npos) << json.out;
}

TEST_F(MariaDBTools, FailuresOfBothToolsNameTheDatabaseButNeverThePassword)
{
    std::string wrong = text();
    // The wrong password contains the right one: "abc" would become "Wrongabc". Searching the
    // output for the server's password therefore catches a leak of either.
    wrong.replace(wrong.find(server.password()), server.password().size(), "Wrong" + server.password());
    const std::string login
        = "The database '" + label() + "' refused the login of user 'itemload': the password is wrong.";
    const ToolResult benchRun = bench({"--connection", wrong, "--repeat", "1"});
    EXPECT_EQ(benchRun.exitCode, 1);
    EXPECT_EQ(benchRun.err, "itemload-bench: the scan of '" + shown() + "' cannot start: " + login + "\n");
    // Here the login is right but no table has been written in this test, so the scan starts and
    // then fails. That is why the message says "failed" where the refused login says "cannot
    // start".
    const ToolResult empty = bench({"--connection", text(), "--repeat", "1"});
    EXPECT_EQ(empty.err,
              "itemload-bench: the scan of '" + shown()
                  + "' failed: Table 'bas_item_master' not found in "
                    "database '"
                  + label() + "'.\n");
    const ToolResult genRun = gendb({"--connection", wrong, "--rows", "3"});
    EXPECT_EQ(genRun.exitCode, 1);
    EXPECT_EQ(genRun.err, "itemload-gendb: " + login + "\n");
    // Errors belong on stderr alone, so stdout must be empty for all three runs.
    for (const ToolResult* result : {&benchRun, &empty, &genRun}) {
        EXPECT_EQ(result->out, "");
        EXPECT_EQ(result->err.find(server.password()), std::string::npos) << result->err;
    }
}

} // namespace
