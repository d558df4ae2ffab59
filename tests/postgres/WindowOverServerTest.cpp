#include "EnvironmentVariable.h"
#include "ServerPause.h"
#include "WindowFixture.h"

#include "core/CodePage.h"
#include "data/ItemCacheDefinition.h"
#include "gendb/ItemGenerator.h"
#include "ui/Button.h"

namespace {

using pgtest::item;
using pgtest::Rows;

const std::string kDone = "\xE7\xB5\x90\xE6\x9D\x9F"; // 結束
const std::vector<std::string> kQueryOrder = {"item_no", "item_name", "item_1", "item_2", "item_3",
                                              "item_4",  "item_5",    "item_6", "item_7", "item_8"};
const std::string kItemQuery =
    "select item_no,item_name,item_1,item_2,item_3,item_4,item_5,item_6,item_7,item_8 from bas_item_master";

// The main window pointed at a database of the test's own on a server.
class WindowOverServer : public WindowFixture {
protected:
    explicit WindowOverServer(const pgtest::Server& server = pgtest::sharedServer()) : database(server) {}

    // The server's rows as the grid shows them, nulls as empty cells, in the server's own order.
    Rows serverRowsAsShown()
    {
        Rows rows = database.direct().rows(kItemQuery);
        for (auto& row : rows)
            for (auto& value : row)
                if (value == "<null>")
                    value.clear();
        return rows;
    }
    std::string label() const { return database.server().folder().string() + ":5432/" + database.name(); }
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

    pgtest::ServerDatabase database;
    testsupport::EnvironmentVariable connectionString_{"ITEMLOAD_CONNECTION", database.connectionString()};
};

TEST_F(WindowOverServer, BothLoadsShowTheServersRowsWithNullsAndTheCachesCutOfItem7)
{
    const std::string remark = "不鏽鋼螺絲附墊片與彈簧華司之組合包裝共二十件入"; // 23 characters, 69 bytes
    database.writeItems({item({"A1", "Bolt", "1", "2", "3", "4", "5", "6", remark, "8"}),
                         item({"A2", std::nullopt, "a", std::nullopt, "c", "d", "e", "f", std::nullopt, "h"})});

    form();
    cache().SetAnsiCodePage(core::kCodePageUtf8);
    cache().SetData(data::itemCacheStoredData()); // the code page takes effect as the cache opens
    form().Button1->Click();
    EXPECT_EQ(status(), kDone);
    ASSERT_EQ(cache().RecordCount(), 2u);
    cache().First();
    // The cache's own column holds 50 bytes: 16 characters of 3 bytes.
    EXPECT_EQ(cache().FieldByName("item_7").AsString(), remark.substr(0, 16 * 3));
    cache().Next();
    EXPECT_TRUE(cache().FieldByName("item_name").IsNull());
    EXPECT_TRUE(cache().FieldByName("item_7").IsNull());

    form().Button5->Click();
    EXPECT_EQ(status(), kDone);
    EXPECT_EQ(cacheColumns(), kQueryOrder);
    EXPECT_EQ(cacheRows(), serverRowsAsShown());
    EXPECT_EQ(cache().FieldByName("item_no").Size(), 20u) << "varchar(20) on the server";
    EXPECT_EQ(cache().FieldByName("item_7").Size(), 255u);
    cache().Next();
    EXPECT_TRUE(cache().FieldByName("item_name").IsNull());
}

TEST_F(WindowOverServer, GeneratedItemsLoadBothWaysAndInTimedRuns)
{
    database.generateItems(3000);
    form().Button5->Click();
    EXPECT_EQ(cacheRows(), serverRowsAsShown());
    form().Button1->Click();
    EXPECT_EQ(cache().RecordCount(), 3000u);

    for (ui::TButton* timed : {form().Button4, form().Button6}) {
        timed->Click();
        EXPECT_EQ(status().size(), 12u) << status(); // "mm:ss--mm:ss"
        EXPECT_EQ(status().substr(5, 2), "--");
        EXPECT_EQ(cache().RecordCount(), 3000u);
    }
}

TEST_F(WindowOverServer, ColumnNamesInAnotherLetterCaseMatchUnlessQuoted)
{
    // Unquoted names are folded to lower case by the server, so they match; quoted ones keep their case.
    database.writeItems({item({"A1", "Bolt", "1", "2", "3", "4", "5", "6", "7", "8"})},
                        "ITEM_NO varchar(20), Item_Name varchar(100), ITEM_1 text, ITEM_2 text, ITEM_3 text,"
                        " ITEM_4 text, ITEM_5 text, ITEM_6 text, ITEM_7 text, ITEM_8 text");
    form().Button1->Click();
    EXPECT_EQ(cache().FieldByName("item_name").AsString(), "Bolt");
    form().Button5->Click();
    EXPECT_EQ(cacheColumns(), kQueryOrder);

    database.direct().exec("alter table bas_item_master rename column item_no to \"Item_No\"");
    form().Edit1->SetText("typed");
    const Rows loaded = cacheRows();
    const std::string missing = "Column 'item_no' not found in database '" + label() + "'.";
    EXPECT_EQ(errorOfClick(*form().Button1), missing);
    EXPECT_EQ(errorOfClick(*form().Button5), missing);
    EXPECT_EQ(cacheRows(), loaded);
    EXPECT_EQ(status(), "typed");
}

TEST_F(WindowOverServer, NameFillRewritesEveryRowOrNoneWhenANameDoesNotFit)
{
    database.writeItems({item({"A1", "Bolt", "1", "2", "3", "4", "5", "6", "7", "8"}),
                         item({"A2", std::nullopt, "a", "b", "c", "d", "e", "f", "g", "h"}),
                         item({"A3", "螺絲", "x", "y", "z", "w", "v", "u", "t", "s"})});
    form().Button3->Click();
    EXPECT_EQ(status(), kDone);
    EXPECT_EQ(database.itemRows(), (Rows{{"A1", "Bolt", "1", "2", "3", "4", "Bolt", "Bolt", "Bolt", "Bolt"},
                                         {"A2", "<null>", "a", "b", "c", "d", "<null>", "<null>", "<null>", "<null>"},
                                         {"A3", "螺絲", "x", "y", "z", "w", "螺絲", "螺絲", "螺絲", "螺絲"}}));

    database.direct().exec("update bas_item_master set item_name = 'a name too long' where item_no = 'A3';"
                           "alter table bas_item_master alter column item_7 type varchar(10)");
    const Rows before = database.itemRows();
    form().Edit1->SetText("typed");
    EXPECT_EQ(errorOfClick(*form().Button3),
              "The database '" + label() + "' refused the change: value too long for type character varying(10).");
    EXPECT_EQ(database.itemRows(), before);
    EXPECT_EQ(status(), "typed");
}

struct OwnServer {
    pgtest::PrivateServer server_;
};

// A window over a server of the test's own, which the test stops in the middle of an action.
// The server comes first, as the base classes are made in order.
class WindowOverStoppedServer : protected OwnServer, public WindowOverServer {
protected:
    static constexpr std::size_t kItems = 3000;

    WindowOverStoppedServer() : WindowOverServer(server_) { database.generateItems(kItems, 7); }

    void pauseAtTheMiddleItem(void (*pause)(pgtest::DirectConnection&, const std::string&, int))
    {
        pause(database.direct(), *gendb::generateItem(kItems / 2, 7).values[0], 60);
    }
    std::string lost() const { return "The connection to the database '" + label() + "' was lost."; }
    // Starts the stopped server again, without the pause.
    void restart()
    {
        server_.start();
        pgtest::DirectConnection after(server_, database.name());
        pgtest::endPauses(after);
    }
};

TEST_F(WindowOverStoppedServer, MidBulkLoadTheCacheKeepsItsRowsAndTheNextLoadConnectsAgain)
{
    form().Button5->Click();
    const Rows loaded = cacheRows();
    pauseAtTheMiddleItem(pgtest::pauseQueriesAt);
    auto stopped = pgtest::stopWhenPaused(server_, database.name());
    EXPECT_EQ(errorOfClick(*form().Button5), lost());
    stopped.get();
    EXPECT_EQ(cacheRows(), loaded);
    EXPECT_EQ(status(), "");

    restart();
    form().Button5->Click();
    EXPECT_EQ(cacheRows(), loaded);
    EXPECT_EQ(status(), kDone);
}

TEST_F(WindowOverStoppedServer, MidRowByRowLoadTheCacheShowsAgainAndTheNextLoadConnectsAgain)
{
    pauseAtTheMiddleItem(pgtest::pauseQueriesAt);
    auto stopped = pgtest::stopWhenPaused(server_, database.name());
    EXPECT_EQ(errorOfClick(*form().Button1), lost());
    stopped.get();
    EXPECT_FALSE(cache().ControlsDisabled()) << "the grid follows the cache again";
    EXPECT_LT(cache().RecordCount(), kItems);

    restart();
    form().Button1->Click();
    EXPECT_EQ(cache().RecordCount(), kItems);
}

TEST_F(WindowOverStoppedServer, MidNameFillTheTableStaysWholeAndTheNextFillConnectsAgain)
{
    const Rows before = database.itemRows();
    pauseAtTheMiddleItem(pgtest::pauseUpdatesAt);
    auto stopped = pgtest::stopWhenPaused(server_, database.name());
    EXPECT_EQ(errorOfClick(*form().Button3), lost());
    stopped.get();

    restart();
    pgtest::DirectConnection after(server_, database.name());
    EXPECT_EQ(after.rows(kItemQuery + " order by item_no"), before);
    form().Button3->Click();
    EXPECT_EQ(after.scalar("select count(*) from bas_item_master where item_8 is not distinct from item_name"),
              std::to_string(kItems));
}

// A window over a server of the test's own that the test freezes (SIGSTOP) in the middle
// of an action, with a Network Timeout of 2 s: the action fails as a lost connection
// instead of waiting for ever, and once the server goes on the next one works.
class WindowOverFrozenServer : public WindowOverStoppedServer {
protected:
    // Freezes the server once the action sleeps at the pause; goes on with it after.
    void freezeDuring(ui::TButton& button, const std::string& expected)
    {
        auto freezing = pgtest::freezeWhenPaused(server_, database.name());
        EXPECT_EQ(errorOfClick(button), expected);
        const auto frozen = freezing.get();
        frozen->resume();
        // The server finds the client gone and ends the session, and the statement with it.
        frozen->waitUntilEnded();
        pgtest::endPauses(database.direct());
    }

    testsupport::EnvironmentVariable boundedConnection_{
        "ITEMLOAD_CONNECTION", database.connectionString() + ";Network Timeout=2;Connect Timeout=2"};
};

TEST_F(WindowOverFrozenServer, MidBulkLoadTheCacheKeepsItsRowsAndTheNextLoadWorks)
{
    form().Button5->Click();
    const Rows loaded = cacheRows();
    pauseAtTheMiddleItem(pgtest::pauseQueriesAt);
    freezeDuring(*form().Button5, lost());
    EXPECT_EQ(cacheRows(), loaded);

    form().Button5->Click();
    EXPECT_EQ(cacheRows(), loaded);
    EXPECT_EQ(status(), kDone);
}

TEST_F(WindowOverFrozenServer, MidNameFillTheTableStaysWholeAndTheNextFillWorks)
{
    const Rows before = database.itemRows();
    pauseAtTheMiddleItem(pgtest::pauseUpdatesAt);
    freezeDuring(*form().Button3, lost());
    EXPECT_EQ(database.itemRows(), before);

    form().Button3->Click();
    EXPECT_EQ(status(), kDone);
    EXPECT_EQ(
        database.direct().scalar("select count(*) from bas_item_master where item_8 is not distinct from item_name"),
        std::to_string(kItems));
}

} // namespace
