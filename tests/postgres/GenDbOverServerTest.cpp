/*
 * Writes generated or handmade items into a PostgreSQL server, through the gendb functions or by
 * running the tool as a separate process, and compares what the server then holds with what was
 * meant to be written. Expected rows come from calling the generator again with the same count,
 * seed and shape, and asServerRows puts them in the form in which the database object returns
 * them. The failure tests store known rows first and require them to survive a refused value or an
 * interrupt.
 */
#include "ServerDatabase.h"
#include "ToolProcess.h"

#include "gendb/ItemGenerator.h"
#include "gendb/ServerItemTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace {

using gendb::ItemRow;
using gendb::ItemShape;
using pgtest::item;
using pgtest::Rows;
using testsupport::ToolProcess;
using testsupport::ToolResult;

// Rows as the server gives them back: in item_no order, nulls as "<null>".
Rows asServerRows(std::vector<ItemRow> items)
{
    // Compares item_no byte by byte and dereferences it unchecked, so each row passed in must have
    // one.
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

// Relies on generateItem giving the same row for the same index, seed and shape, which lets a test
// rebuild the rows that another call or process wrote.
std::vector<ItemRow> generated(std::size_t count, std::uint64_t seed, ItemShape shape)
{
    std::vector<ItemRow> rows;
    for (std::size_t i = 0; i < count; ++i)
        rows.push_back(gendb::generateItem(i, seed, shape));
    return rows;
}

// Catches GenDbError only; another exception type goes on to the test framework. If nothing is
// thrown, the failure is recorded and the empty result lets the caller carry on.
std::string errorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const gendb::GenDbError& error) {
        return error.what();
    }
    ADD_FAILURE() << "no GenDbError";
    return {};
}

class GenDbOverServer : public ::testing::Test {
protected:
    // Blocks until the tool has ended, so the table can be examined straight after. A test that
    // has to act while the tool runs builds a ToolProcess itself.
    ToolResult runTool(const std::vector<std::string>& arguments)
    {
        return ToolProcess(GENDB_EXECUTABLE, arguments, work.path(), output.path()).wait();
    }
    // "host:port/database", as the tool names the database.
    std::string label() const { return database.server().folder().string() + ":5432/" + database.name(); }
    // Gives one "name type(length); " per column in table order, for example "item_no character
    // varying(20); ". A type without a length yields null in the concatenation, which coalesce
    // turns into nothing.
    std::string columnTypes()
    {
        std::string types;
        for (const auto& row : database.direct().rows(
                 "select column_name || ' ' || data_type || coalesce('(' || character_maximum_length || ')', '') "
                 "from information_schema.columns where table_name = 'bas_item_master' order by ordinal_position"))
            types += row[0] + "; ";
        return types;
    }
    // Joins the index's column numbers to the column names. A table without a primary key gives no
    // result, which the expected values below write as "<no row>".
    std::string primaryKey()
    {
        return database.direct().scalar(
            "select a.attname from pg_index i join pg_attribute a on a.attrelid = i.indrelid and a.attnum = any(i.indkey) "
            "where i.indrelid = 'bas_item_master'::regclass and i.indisprimary");
    }
    std::string rowCount() { return database.direct().scalar("select count(*) from bas_item_master"); }

    pgtest::ServerDatabase database;
    testsupport::TempFolder work;
    testsupport::TempFolder output;
};

// The two strings are compared exactly with columnTypes() and primaryKey(), including the "; "
// after the last column.
struct ShapeCase {
    ItemShape shape;
    std::string columnTypes;
    std::string primaryKey;
};

class GeneratedShape : public GenDbOverServer, public ::testing::WithParamInterface<ShapeCase> {};

TEST_P(GeneratedShape, ReadsBackAsGeneratedWithTheShapesDeclaredTypes)
{
    const ShapeCase& c = GetParam();
    // Count, seed and shape must match those passed to generateServerItems below, or the two sets
    // of rows differ.
    const std::vector<ItemRow> expected = generated(600, 5, c.shape);
    gendb::TableOptions options;
    options.shape = c.shape;

    EXPECT_EQ(gendb::generateServerItems(database.connectionString(), expected.size(), 5, gendb::Overwrite::No, options),
              label());

    EXPECT_EQ(database.itemRows(), asServerRows(expected));
    EXPECT_EQ(columnTypes(), c.columnTypes);
    EXPECT_EQ(primaryKey(), c.primaryKey);
}

// The name information_schema gives to a column declared as varchar.
const std::string kVarchar = "character varying";

INSTANTIATE_TEST_SUITE_P(
    BothShapes, GeneratedShape,
    ::testing::Values(
        ShapeCase{ItemShape::Default,
                  "item_no " + kVarchar + "(20); item_name " + kVarchar + "(100); item_1 " + kVarchar + "(255); item_2 "
                      + kVarchar + "(255); item_3 " + kVarchar + "(255); item_4 " + kVarchar + "(255); item_5 "
                      + kVarchar + "(255); item_6 " + kVarchar + "(255); item_7 " + kVarchar + "(255); item_8 "
                      + kVarchar + "(255); ",
                  "<no row>"},
        ShapeCase{ItemShape::ItemMaster,
                  "item_no " + kVarchar + "(20); item_name " + kVarchar + "(50); item_1 " + kVarchar + "(50); item_2 "
                      + kVarchar + "(50); item_3 " + kVarchar + "(50); item_4 " + kVarchar + "(50); item_5 "
                      + kVarchar + "(50); item_6 " + kVarchar + "(50); item_7 " + kVarchar + "(50); item_8 "
                      + kVarchar + "(50); ",
                  "item_no"}),
    [](const ::testing::TestParamInfo<ShapeCase>& info) {
        // Names each test after its shape instead of its position in the list.
        return info.param.shape == ItemShape::ItemMaster ? std::string("ItemMaster") : std::string("Default");
    });

TEST_F(GenDbOverServer, TheGeneratedItemsHoldWhatTheCopyMustCarry)
{
    // What ReadsBackAsGenerated proves to arrive whole is there in those items.
    const std::vector<ItemRow> items = generated(600, 5, ItemShape::ItemMaster);
    // Each flag stays set once one value has shown its trait, so a single example among the 600
    // items is enough.
    bool null = false, empty = false, chinese = false, longRemark = false;
    for (const ItemRow& row : items) {
        for (const auto& value : row.values) {
            null = null || !value;
            empty = empty || (value && value->empty());
            // A lead byte of three: the Chinese characters' UTF-8 form.
            chinese = chinese || (value && std::any_of(value->begin(), value->end(), [](char c) {
                                      // The mask keeps the upper four bits: 0xE4, the first byte
                                      // of 不, gives 0xE0, while the ASCII letter A, 0x41, gives
                                      // 0x40.
                                      return (static_cast<unsigned char>(c) & 0xF0) == 0xE0;
                                  }));
        }
        // Index 8 is item_7. size() counts bytes while varchar(50) counts characters, so 20
        // Chinese characters make 60 bytes and still fit the column.
        longRemark = longRemark || (row.values[8] && row.values[8]->size() > 50);
    }
    // On failure the four flags are printed as 0 or 1 in this order, which tells the missing kind
    // of value.
    EXPECT_TRUE(null && empty && chinese && longRemark) << null << empty << chinese << longRemark;
}

TEST_F(GenDbOverServer, TabsNewlinesBackslashesAndNullsSurviveTheCopy)
{
    // In COPY's text format a tab ends a column, a newline ends a row, a backslash starts an
    // escape, \N means null and \. ends the data. The values contain each of these as plain text,
    // next to a real null and an empty string, so one left unescaped would shift, cut or change a
    // row.
    const std::vector<ItemRow> rows = {
        item({"A1", "tab\there", "line\nbreak", "carriage\rreturn", "back\\slash", "\\N", "\\.", "", std::nullopt,
              "\\\\t"}),
        item({"A2", "\\", "\t", "\n", "end\\", "不鏽鋼\t螺絲", "a\\nb", "\r\n", "", std::nullopt}),
    };

    gendb::writeServerItems(database.connectionString(), rows);

    EXPECT_EQ(database.itemRows(), asServerRows(rows));
}

TEST_F(GenDbOverServer, AFailedWriteLeavesTheTableAsItWas)
{
    gendb::writeServerItems(database.connectionString(), {item({"OLD1", "kept"}), item({"OLD2", "kept too"})});
    gendb::TableOptions narrow;
    // One type for each of the ten columns. Narrowing item_no to three characters lets "A1" in and
    // stops "TOO LONG", so the failure comes after a row that is acceptable.
    narrow.declaredTypes.assign(10, "varchar(50)");
    narrow.declaredTypes[0] = "varchar(3)";

    const std::string message = errorOf([&] {
        // Overwrite::Yes matters here: without it the existing table would be the reason for the
        // refusal, and replacing it would never be tried.
        gendb::writeServerItems(database.connectionString(), {item({"A1"}), item({"TOO LONG"})}, narrow,
                                gendb::Overwrite::Yes);
    });

    EXPECT_EQ(message, "The database '" + label()
                           + "' refused the change: value too long for type character varying(3).");
    // Finding both old rows shows that the replacement was undone as a whole, with neither an
    // empty table nor a lone "A1" left behind.
    EXPECT_EQ(database.itemRows(),
              asServerRows({item({"OLD1", "kept"}), item({"OLD2", "kept too"})}));
}

TEST_F(GenDbOverServer, TheToolRefusesAnExistingTableUnlessForced)
{
    const std::string connection = database.connectionString();
    const ToolResult first = runTool({"--connection", connection, "--rows", "30"});
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, "Wrote 30 items to bas_item_master in the database '" + label() + "'\n");
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(rowCount(), "30");

    // Asks for 5 rows so that the count tells the outcomes apart: 30 means the table was left
    // alone, 5 that it was replaced and 35 that rows were added.
    const ToolResult refused = runTool({"--connection", connection, "--rows", "5"});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err, "itemload-gendb: the table 'bas_item_master' already exists in the database '" + label()
                               + "'; use --force to replace it\n");
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(rowCount(), "30");

    // A different seed and shape make the new content distinct from the first run's, and the rows
    // can be predicted with generated(5, 9, ItemShape::ItemMaster).
    const ToolResult forced =
        runTool({"--connection", connection, "--rows", "5", "--seed", "9", "--shape", "item-master", "--force"});
    ASSERT_EQ(forced.exitCode, 0) << forced.err;
    EXPECT_EQ(database.itemRows(), asServerRows(generated(5, 9, ItemShape::ItemMaster)));
    EXPECT_EQ(primaryKey(), "item_no");
}

TEST_F(GenDbOverServer, AnInterruptLeavesTheTableAsItWas)
{
    const std::vector<ItemRow> old = {item({"OLD1", "kept"})};
    gendb::writeServerItems(database.connectionString(), old);
    // Far more rows than get sent before the signal comes.
    ToolProcess tool(GENDB_EXECUTABLE, {"--connection", database.connectionString(), "--rows", "10000000", "--force"},
                     work.path(), output.path());
    // Polls until the server reports a running copy, at most 1000 times with 10 ms between, so for
    // about ten seconds or a little more.
    bool copying = false;
    for (int attempt = 0; attempt < 1000 && !copying; ++attempt) {
        // The polling query contains the words COPY % itself but begins with "select", so it does
        // not match its own pattern. The database name keeps out copies made elsewhere on the
        // server.
        copying = database.direct().scalar("select count(*) from pg_stat_activity where datname = '" + database.name()
                                           + "' and query like 'COPY %'")
                  != "0";
        if (!copying)
            ::usleep(10000);
    }
    // Without a copy in progress the signal would prove nothing about interrupting one, so the
    // test stops here.
    ASSERT_TRUE(copying);

    ASSERT_EQ(::kill(tool.pid(), SIGINT), 0);
    const ToolResult result = tool.wait();

    // Expects the process to have ended by the signal itself, not by an ordinary exit with an
    // error code.
    EXPECT_EQ(result.signal, SIGINT) << result.err;
    EXPECT_EQ(database.itemRows(), asServerRows(old));
}

TEST_F(GenDbOverServer, LoginFailuresNameTheDatabaseButNeverThePassword)
{
    const std::string password = database.server().password();
    // Contains the real password, so it is certain to differ from it and a message quoting it
    // would expose both.
    const std::string wrong = "Wrong" + password;
    std::string connection = database.connectionString();
    // The password must occur in the string: if find returned npos, replace would throw
    // std::out_of_range. The first occurrence is the one replaced.
    connection.replace(connection.find(password), password.size(), wrong);
    std::string missing = database.connectionString();
    // Only the database name changes. The login stays valid, so the server gets as far as
    // reporting the missing database.
    missing.replace(missing.find(database.name()), database.name().size(), "no_such_database");
    const std::string missingLabel = database.server().folder().string() + ":5432/no_such_database";

    const std::pair<std::string, std::string> cases[] = {
        {connection, "The database '" + label() + "' refused the login of user 'itemload': the password is wrong."},
        {missing, "The database '" + missingLabel + "' does not exist."},
    };
    for (const auto& [given, message] : cases) {
        SCOPED_TRACE(message);
        const ToolResult result = runTool({"--connection", given, "--rows", "3"});
        EXPECT_EQ(result.exitCode, 1);
        // The whole error output is compared, so an extra line from a library underneath would
        // fail the test too.
        EXPECT_EQ(result.err, "itemload-gendb: " + message + "\n");
        EXPECT_EQ(result.out, "");
        // Looks for the wrong password as well as the real one, because the tool was given the
        // wrong one in the first case.
        for (const std::string& secret : {password, wrong})
            EXPECT_EQ(result.err.find(secret), std::string::npos) << "shows the password";
    }
}

} // namespace
