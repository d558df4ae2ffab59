/*
 * Clicks the main window's buttons with its connection led through ODBC to a throwaway database,
 * then compares the cache, the status text and the server's rows with what was written. A base
 * fixture owns the database and the environment variable that carries its connection string, and
 * derived fixtures choose the backend or supply a server. One suite runs on MariaDB, PostgreSQL
 * and SQLite; the others rest on SQLite's file and its locks, or stop and freeze a private MariaDB
 * server during an action. The environment must be set before the window that is to use it
 * connects. Failing clicks are checked for their message and for what they left untouched.
 */
#include "EnvironmentVariable.h"
#include "MariaPause.h"
#include "OdbcDatabase.h"
#include "OtherProgram.h"
#include "WindowFixture.h"

#include "core/AsciiCase.h"
#include "core/CodePage.h"
#include "data/ItemCacheDefinition.h"
#include "gendb/ItemGenerator.h"
#include "ui/Button.h"

namespace {

using odbctest::Backend;
using pgtest::item;
using pgtest::Rows;

// The status after a load or a name fill that succeeded; a click that fails must leave the earlier
// text standing.
const std::string kDone = "\xE7\xB5\x90\xE6\x9D\x9F"; // 結束
// Same names and order as the select list of kItemQuery, because the tests compare the cache and
// the server's rows cell by cell.
const std::vector<std::string> kQueryOrder
    = {"item_no", "item_name", "item_1", "item_2", "item_3", "item_4", "item_5", "item_6", "item_7", "item_8"};
const std::string kItemQuery
    = "select item_no,item_name,item_1,item_2,item_3,item_4,item_5,item_6,item_7,item_8 from bas_item_master";

// The main window pointed through ODBC at a database of the test's own.
class WindowOverOdbcBase : public WindowFixture {
protected:
    explicit WindowOverOdbcBase(Backend backend) : database(backend) {}
    explicit WindowOverOdbcBase(const odbctest::MariaServer& server) : database(server) {}

    bool onMariaDB() const { return database.backend() == Backend::MariaDB; }
    // The server's rows as the grid shows them, nulls as empty cells, in the server's own order.
    Rows serverRowsAsShown()
    {
        // rows() writes a null as "<null>", which the loop turns into an empty cell. Null and
        // empty look alike afterwards, so tests that care about the difference ask IsNull() on the
        // field.
        Rows rows = database.rows(kItemQuery);
        for (auto& row : rows)
            for (auto& value : row)
                if (value == "<null>")
                    value.clear();
        return rows;
    }
    // Returns the text of the exception that the click lets out. A click that succeeds records a
    // failure and gives an empty text, so the test goes on and the caller's comparison fails as
    // well. Anything not derived from std::exception passes through.
    std::string errorOfClick(ui::TButton& button)
    {
        try {
            button.Click();
        } catch (const std::exception& error) {
            return error.what();
        }
        ADD_FAILURE() << "the click did not fail";
        return {};
    }
    void useConnection(const std::string& more)
    {
        // emplace() destroys the held variable before it makes the new one, so two settings of the
        // same name never overlap. Call it before the window connects.
        connectionString_.emplace("ITEMLOAD_CONNECTION", database.connectionString(more));
    }

    // Declared before connectionString_, whose initializer asks it for the connection string;
    // members are made in this order and destroyed in reverse.
    odbctest::OdbcDatabase database;
    std::optional<testsupport::EnvironmentVariable> connectionString_{std::in_place, "ITEMLOAD_CONNECTION",
                                                                      database.connectionString()};
};

class WindowOverOdbc : public WindowOverOdbcBase, public ::testing::WithParamInterface<Backend> {
protected:
    // GoogleTest sets the parameter before it constructs the fixture, so GetParam() can already be
    // used here.
    WindowOverOdbc() : WindowOverOdbcBase(GetParam()) {}
};

TEST_P(WindowOverOdbc, BothLoadsShowTheServersRowsWithNullsAndTheCachesCutOfItem7)
{
    const std::string remark = "不鏽鋼螺絲附墊片與彈簧華司之組合包裝共二十件入"; // 23 characters, 69 bytes
    database.writeItems({item({"A1", "Bolt", "1", "2", "3", "4", "5", "6", remark, "8"}),
                         item({"A2", std::nullopt, "a", std::nullopt, "c", "d", "e", "f", std::nullopt, "h"})});

    form();
    cache().SetAnsiCodePage(core::kCodePageUtf8);
    cache().SetData(data::itemCacheStoredData()); // the code page takes effect as the cache opens
    // Button1 loads row by row into the cache's own columns, whose widths can cut a value; Button5
    // below takes the columns as the server declares them.
    form().Button1->Click();
    EXPECT_EQ(status(), kDone);
    // An assertion that ends the test, because the reads below need both rows.
    ASSERT_EQ(cache().RecordCount(), 2u);
    // A seventeenth character would take bytes 49 to 51, past the 50 that fit, so the cut falls
    // back to byte 48 and leaves no broken character.
    cache().First();
    // The cache's own column holds 50 bytes: 16 characters of 3 bytes.
    EXPECT_EQ(cache().FieldByName("item_7").AsString(), remark.substr(0, 16 * 3));
    cache().Next();
    EXPECT_TRUE(cache().FieldByName("item_name").IsNull());
    EXPECT_TRUE(cache().FieldByName("item_7").IsNull());

    form().Button5->Click();
    EXPECT_EQ(status(), kDone);
    EXPECT_EQ(cacheColumns(), kQueryOrder);
    // Equal cells do not prove that nulls arrived as nulls, since both sides show them empty; the
    // IsNull() check at the end does.
    EXPECT_EQ(cacheRows(), serverRowsAsShown());
    EXPECT_EQ(cache().FieldByName("item_no").Size(), 20u) << "varchar(20) on the server";
    EXPECT_EQ(cache().FieldByName("item_7").Size(), 255u);
    // Read without First(): the cursor is expected on the first row, A1, after the load and
    // cacheRows().
    EXPECT_EQ(cache().FieldByName("item_7").AsString(), remark) << "whole after a bulk load";
    cache().Next();
    EXPECT_TRUE(cache().FieldByName("item_name").IsNull()) << "a null, not an empty text, after a bulk load";
}

TEST_P(WindowOverOdbc, GeneratedItemsLoadBothWaysAndInTimedRuns)
{
    database.generateItems(3000);
    form().Button5->Click();
    EXPECT_EQ(cacheRows(), serverRowsAsShown());
    form().Button1->Click();
    EXPECT_EQ(cache().RecordCount(), 3000u);

    // Both timed buttons must still load everything, and their status is two times of five
    // characters around "--": 5 + 2 + 5 = 12, with the dashes at offset 5.
    for (ui::TButton* timed : {form().Button4, form().Button6}) {
        timed->Click();
        EXPECT_EQ(status().size(), 12u) << status(); // "mm:ss--mm:ss"
        EXPECT_EQ(status().substr(5, 2), "--");
        EXPECT_EQ(cache().RecordCount(), 3000u);
    }
}

TEST_P(WindowOverOdbc, ColumnNamesInAnotherLetterCaseStillMatch)
{
    // The unquoted names reach the server in mixed case. PostgreSQL folds them to lower case while
    // the others keep them, so the column names are compared below without regard to ASCII case.
    database.writeItems({item({"A1", "Bolt", "1", "2", "3", "4", "5", "6", "7", "8"})},
                        "ITEM_NO varchar(20), Item_Name varchar(100), ITEM_1 text, ITEM_2 text, ITEM_3 text,"
                        " ITEM_4 text, ITEM_5 text, ITEM_6 text, ITEM_7 text, ITEM_8 text");
    form().Button1->Click();
    EXPECT_EQ(cache().FieldByName("item_name").AsString(), "Bolt");
    form().Button5->Click();
    const std::vector<std::string> columns = cacheColumns();
    ASSERT_EQ(columns.size(), kQueryOrder.size());
    for (std::size_t i = 0; i < columns.size(); ++i)
        EXPECT_TRUE(core::sameTextAscii(columns[i], kQueryOrder[i])) << columns[i];
    EXPECT_EQ(cache().FieldByName("ITEM_NAME").AsString(), "Bolt");

    database.exec(onMariaDB() ? "alter table bas_item_master rename column item_no to item_code"
                              : "alter table bas_item_master rename column item_no to item_code");
    // A marker in the box that status() reads: if it is still there after the clicks, neither of
    // them reported anything as done.
    form().Edit1->SetText("typed");
    // Taken after the rename but before the failing clicks, so it holds the rows of the last bulk
    // load, which both clicks must leave in place.
    const Rows loaded = cacheRows();
    const std::string missing = "Column 'item_no' not found in database '" + database.label() + "'.";
    EXPECT_EQ(errorOfClick(*form().Button1), missing);
    EXPECT_EQ(errorOfClick(*form().Button5), missing);
    EXPECT_EQ(cacheRows(), loaded);
    EXPECT_EQ(status(), "typed");
}

TEST_P(WindowOverOdbc, NameFillRewritesEveryRowOrNoneWhenANameDoesNotFit)
{
    database.writeItems({item({"A1", "Bolt", "1", "2", "3", "4", "5", "6", "7", "8"}),
                         item({"A2", std::nullopt, "a", "b", "c", "d", "e", "f", "g", "h"}),
                         item({"A3", "螺絲", "x", "y", "z", "w", "v", "u", "t", "s"})});
    form().Button3->Click();
    EXPECT_EQ(status(), kDone);
    // The name goes into item_5 to item_8 and leaves item_1 to item_4 alone. A null name is copied
    // as a null, overwriting the "e" to "h" of A2.
    EXPECT_EQ(database.itemRows(),
              (Rows{{"A1", "Bolt", "1", "2", "3", "4", "Bolt", "Bolt", "Bolt", "Bolt"},
                    {"A2", "<null>", "a", "b", "c", "d", "<null>", "<null>", "<null>", "<null>"},
                    {"A3", "螺絲", "x", "y", "z", "w", "螺絲", "螺絲", "螺絲", "螺絲"}}));

    if (database.backend() == Backend::SQLite)
        return; // SQLite keeps a text of any length whatever its column's declared width
    // 15 characters against the 10 that item_7 is about to allow. A1 and A2 still fit, so the fill
    // fails only on the last row, and unchanged rows afterwards show that the earlier ones were
    // undone.
    database.exec("update bas_item_master set item_name = 'a name too long' where item_no = 'A3'");
    // Narrowing the column succeeds because the first fill left only short names in item_7.
    database.exec(onMariaDB() ? "alter table bas_item_master modify item_7 varchar(10)"
                              : "alter table bas_item_master alter column item_7 type varchar(10)");
    // Read after both statements above, so that any difference later comes from the click.
    const Rows before = database.itemRows();
    form().Edit1->SetText("typed");
    const std::string refused = "The database '" + database.label() + "' refused the change: ";
    EXPECT_EQ(errorOfClick(*form().Button3),
              refused
                  + (onMariaDB() ? "Data too long for column 'item_7' at row 3."
                                 : "value too long for type character varying(10)."));
    EXPECT_EQ(database.itemRows(), before);
    EXPECT_EQ(status(), "typed");
    if (!onMariaDB())
        return;
    // Outside strict mode the server would cut the name with only a warning: refused all the same.
    form_.reset();
    // The driver runs INITSTMT as it connects, so the old window had to go first: its open
    // connection would have kept the strict mode. The braces keep the statement together as one
    // value of the connection string.
    useConnection("INITSTMT={SET SESSION sql_mode = ''}");
    form().Edit1->SetText("typed");
    EXPECT_EQ(errorOfClick(*form().Button3), refused + "Data truncated for column 'item_7' at row 3.");
    EXPECT_EQ(database.itemRows(), before);
    EXPECT_EQ(status(), "typed");
}

// The backend's name ends each test's name in place of a bare index; GoogleTest accepts only
// letters, digits and underscores there.
INSTANTIATE_TEST_SUITE_P(Via, WindowOverOdbc, ::testing::Values(Backend::MariaDB, Backend::PostgreSQL, Backend::SQLite),
                         [](const auto& info) { return odbctest::backendName(info.param); });

// The window over a database file of the SQLite3 driver.
class WindowOverSQLiteOdbc : public WindowOverOdbcBase {
protected:
    WindowOverSQLiteOdbc() : WindowOverOdbcBase(Backend::SQLite) {}
};

// Longer than the 255 characters its column declares, so that the value is read again from its row.
TEST_F(WindowOverSQLiteOdbc, TextsLongerThanTheirColumnsDeclareLoadWholeBothWays)
{
    std::string remark;
    // The counter makes each piece different, so a part lost, doubled or out of place would show.
    // Ten pieces of 13 characters, ninety of 14 and eight of 15 give 1510, the first length not
    // below 1500.
    for (int i = 0; remark.size() < 1500; ++i)
        remark += "Stainless " + std::to_string(i) + "; ";
    const std::string longer(20000, 'w');
    database.writeItems({item({"A1", "Bolt", remark, "2", "3", "4", "5", "6", "7", longer}),
                         item({"A2", "Nut", "short", "b", "c", "d", "e", "f", "g", "h"})});
    form().Button1->Click();
    EXPECT_EQ(status(), kDone);
    ASSERT_EQ(cache().RecordCount(), 2u);
    cache().First();
    EXPECT_EQ(cache().FieldByName("item_1").AsString(), remark);
    EXPECT_EQ(cache().FieldByName("item_8").AsString(), longer);
    cache().Next();
    // A short value right after a long one in the same column: a length or buffer kept from the
    // row before would show here.
    EXPECT_EQ(cache().FieldByName("item_1").AsString(), "short");

    form().Button5->Click();
    EXPECT_EQ(status(), kDone);
    EXPECT_EQ(cacheRows(), serverRowsAsShown());
    cache().First();
    EXPECT_EQ(cache().FieldByName("item_1").AsString(), remark) << "whole after a bulk load";
}

// Button3 while another program holds a lock on the file: the wait is bounded, the
// change is rolled back whole and reported, and the next click, once the lock is
// gone, makes it.
TEST_F(WindowOverSQLiteOdbc, NameFillDuringAnotherProgramsLockIsReportedAndChangesNothing)
{
    database.writeItems({item({"A1", "Bolt", "1", "2", "3", "4", "5", "6", "7", "8"}),
                         item({"A2", "Nut", "a", "b", "c", "d", "e", "f", "g", "h"})});
    form().Button1->Click(); // the connection opens before the lock, as on a window in use
    const Rows before = database.itemRows();
    form().Edit1->SetText("typed");
    // A read inside an open transaction keeps SQLite's shared lock until COMMIT. In the default
    // journal mode others can still read, but a writer cannot commit.
    adotest::OtherProgram other(database.file(), "BEGIN; SELECT count(*) FROM bas_item_master", "COMMIT",
                                database.file().parent_path() / "other");
    // Without the lock in place the click below would simply succeed, so the test ends here if the
    // other program does not hold it.
    ASSERT_TRUE(other.holds());
    EXPECT_EQ(errorOfClick(*form().Button3), "The database '" + database.label() + "' is locked by another program.");
    // Ends the other program's transaction and so frees the lock, which the second click needs.
    EXPECT_EQ(other.finish().exitCode, 0);
    EXPECT_EQ(database.itemRows(), before);
    EXPECT_EQ(status(), "typed");

    form().Button3->Click();
    EXPECT_EQ(status(), kDone);
    EXPECT_EQ(database.itemRows()[1],
              (std::vector<std::string>{"A2", "Nut", "a", "b", "c", "d", "Nut", "Nut", "Nut", "Nut"}));
}

// A base class rather than a member, so that the server is made before the database on it and
// destroyed after it.
struct OwnServer {
    odbctest::PrivateMariaServer server_;
};

// A window over a MariaDB server of the test's own, which the test stops or freezes in the middle of an action.
// The server comes first, as the base classes are made in order.
class WindowOverStoppedMariaDB : protected OwnServer, public WindowOverOdbcBase {
protected:
    static constexpr std::size_t kItems = 3000;

    // The seed 7 must match the one in middleItem(), or the pause would wait for an item that the
    // table does not hold.
    WindowOverStoppedMariaDB() : WindowOverOdbcBase(server_) { database.generateItems(kItems, 7); }

    // The first value is the item number; for 3000 items it is that of index 1500, so the action
    // is interrupted with rows on both sides.
    std::string middleItem() const { return *gendb::generateItem(kItems / 2, 7).values[0]; }
    std::string lost() const { return "The connection to the database '" + database.label() + "' was lost."; }
    // Call it before the click, which blocks the test's thread until the connection breaks. get()
    // on the future then waits for the stop to finish and rethrows an error from it; restart()
    // must not come earlier.
    std::future<void> stopWhenPaused()
    {
        return odbctest::whenPaused(server_, database.name(), [this] { server_.stop("immediate"); });
    }
    // Starts the stopped server again, without the pause.
    void restart()
    {
        server_.start();
        // The test's own connection went down with the server, and endPauses() needs a working
        // one.
        database.reconnect();
        odbctest::endPauses(database);
    }
};

TEST_F(WindowOverStoppedMariaDB, MidBulkLoadTheCacheKeepsItsRowsAndTheNextLoadConnectsAgain)
{
    // The first load gives the cache rows to lose and leaves the window with an open connection
    // that the stop can break.
    form().Button5->Click();
    const Rows loaded = cacheRows();
    odbctest::pauseQueriesAt(database, middleItem());
    auto stopped = stopWhenPaused();
    EXPECT_EQ(errorOfClick(*form().Button5), lost());
    stopped.get();
    EXPECT_EQ(cacheRows(), loaded);

    restart();
    form().Button5->Click();
    EXPECT_EQ(cacheRows(), loaded);
    EXPECT_EQ(status(), kDone);
}

TEST_F(WindowOverStoppedMariaDB, MidRowByRowLoadTheCacheShowsAgainAndTheNextLoadConnectsAgain)
{
    odbctest::pauseQueriesAt(database, middleItem());
    auto stopped = stopWhenPaused();
    EXPECT_EQ(errorOfClick(*form().Button1), lost());
    stopped.get();
    // The load holds the controls back while it fills the cache, so the way out through an
    // exception has to release them too.
    EXPECT_FALSE(cache().ControlsDisabled()) << "the grid follows the cache again";

    restart();
    form().Button1->Click();
    EXPECT_EQ(cache().RecordCount(), kItems);
}

TEST_F(WindowOverStoppedMariaDB, MidNameFillTheTableStaysWholeAndTheNextFillConnectsAgain)
{
    const Rows before = database.itemRows();
    odbctest::pauseUpdatesAt(database, middleItem());
    auto stopped = stopWhenPaused();
    EXPECT_EQ(errorOfClick(*form().Button3), lost());
    stopped.get();

    restart();
    // Read over the new connection: the server has dropped the unfinished update, including the
    // rows before the pause.
    EXPECT_EQ(database.itemRows(), before);
    form().Button3->Click();
    // <=> also counts two nulls as equal. With a plain = the items without a name would drop out
    // and the count would fall short of 3000.
    EXPECT_EQ(database.scalar("select count(*) from bas_item_master where item_8 <=> item_name"),
              std::to_string(kItems));
}

TEST_F(WindowOverStoppedMariaDB, AFrozenServerFailsTheLoadAfterTheNetworkTimeoutAndTheCacheKeepsItsRows)
{
    // Set before the first form() call, so that the window connects with both limits of one
    // second.
    useConnection("Network Timeout=1;Connect Timeout=1");
    form().Button5->Click();
    const Rows loaded = cacheRows();
    server_.pause();
    // The first click waits on the connection already open and loses it. The next must open a new
    // one, which a frozen server does not answer, hence the different message.
    EXPECT_EQ(errorOfClick(*form().Button5), lost());
    EXPECT_EQ(errorOfClick(*form().Button1),
              "The database '" + database.label() + "' cannot be reached: no server answers at that address.");
    EXPECT_EQ(cacheRows(), loaded) << "both failed before the cache was touched";
    // The server was only frozen, so it goes on without restart(), and the window connects again
    // by itself.
    server_.resume();
    form().Button5->Click();
    EXPECT_EQ(cacheRows(), loaded);
}

} // namespace
