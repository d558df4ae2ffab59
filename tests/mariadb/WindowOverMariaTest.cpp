/*
 * Clicks the main window's buttons against a MariaDB server and compares the cache and the status
 * text with what the server holds. A test first writes its rows into a database of its own, then
 * clicks, and the window finds that database through the environment. Button1 and Button5 each
 * load the table, with different column definitions as a result; Button4 and Button6 load it and
 * report times; Button3 writes item_name into item_5 to item_8 on the server. Expected rows are
 * read back through the test's own database object, not through the window.
 */
#include "EnvironmentVariable.h"
#include "MariaFixture.h"
#include "WindowFixture.h"

#include "core/CodePage.h"
#include "data/ItemCacheDefinition.h"
#include "gendb/ItemGenerator.h"
#include "gendb/ServerItemTable.h"
#include "ui/Button.h"

namespace {

using pgtest::item;
using pgtest::Rows;

const std::string kDone = "\xE7\xB5\x90\xE6\x9D\x9F"; // 結束
const std::vector<std::string> kQueryOrder
    = {"item_no", "item_name", "item_1", "item_2", "item_3", "item_4", "item_5", "item_6", "item_7", "item_8"};
const std::string kItemQuery
    = "select item_no,item_name,item_1,item_2,item_3,item_4,item_5,item_6,item_7,item_8 from bas_item_master";
constexpr const char* kKeyedItems
    = "item_no varchar(20) primary key, item_name varchar(100), item_1 varchar(255), item_2 varchar(255),"
      " item_3 varchar(255), item_4 varchar(255), item_5 varchar(255), item_6 varchar(255), item_7 varchar(255),"
      " item_8 varchar(255)";

// The main window pointed through ITEMLOAD_CONNECTION at a database of the test's own,
// read by two readers wherever the read is a plain one.
class WindowOverMariaDB : public WindowFixture {
protected:
    // The server's rows as the grid shows them, nulls as empty cells, in the server's own order.
    Rows serverRowsAsShown()
    {
        Rows rows = database.rows(kItemQuery);
        // The test's reader writes a null as the text "<null>", while the cache's rows have an
        // empty cell there: {"A2", "<null>", "a"} becomes {"A2", "", "a"}. A null and an empty
        // text therefore compare as equal, so nulls are checked apart with IsNull().
        for (auto& row : rows)
            for (auto& value : row)
                if (value == "<null>")
                    value.clear();
        return rows;
    }
    std::string errorOfClick(ui::TButton& button)
    {
        // The empty text returned when nothing is thrown makes the caller's comparison fail as
        // well.
        try {
            button.Click();
        } catch (const std::exception& error) {
            return error.what();
        }
        ADD_FAILURE() << "the click did not fail";
        return {};
    }
    std::string label() const { return server.label(database.name()); }

    // The order of these three members matters: the database is made on the server, and the
    // variable's value needs the database's name.
    const odbctest::MariaServer& server = odbctest::sharedMariaServer();
    odbctest::OdbcDatabase database{server};
    testsupport::EnvironmentVariable connectionString_{
        "ITEMLOAD_CONNECTION", mariatest::connectionString(server, database.name(), "Readers=2")};
};

TEST_F(WindowOverMariaDB, BothLoadsShowTheServersRowsWithNullsFourByteTextAndTheCachesCutOfItem7)
{
    // The server's varchar(255) counts characters and takes the text whole, while a 17th character
    // would end at byte 51 of the cache's 50. The two loads below must therefore differ in this
    // column.
    const std::string remark = "不鏽鋼螺絲附墊片與彈簧華司之組合包裝共二十件入"; // 23 characters, 69 bytes
    database.writeItems({item({"A1", "Bolt😀", "1", "2", "3", "4", "5", "6", remark, "8"}),
                         item({"A2", std::nullopt, "a", std::nullopt, "c", "d", "e", "f", std::nullopt, "h"})},
                        kKeyedItems);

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

    // This load replaces the cache's own columns with those of the query, so the names, their
    // order and their widths now come from the server.
    form().Button5->Click();
    EXPECT_EQ(status(), kDone);
    EXPECT_EQ(cacheColumns(), kQueryOrder);
    EXPECT_EQ(cacheRows(), serverRowsAsShown());
    EXPECT_EQ(cache().FieldByName("item_no").Size(), 20u) << "varchar(20) on the server";
    EXPECT_EQ(cache().FieldByName("item_7").Size(), 255u);
    EXPECT_EQ(cache().FieldByName("item_7").AsString(), remark) << "whole after a bulk load";
    cache().First();
    EXPECT_EQ(cache().FieldByName("item_name").AsString(), "Bolt😀");
}

TEST_F(WindowOverMariaDB, GeneratedItemsLoadBothWaysAndInTimedRuns)
{
    gendb::TableOptions options;
    options.shape = gendb::ItemShape::ItemMaster;
    gendb::generateServerItems(mariatest::connectionString(server, database.name()), 3000, 7, gendb::Overwrite::No,
                               options);
    form().Button5->Click();
    EXPECT_EQ(cacheRows(), serverRowsAsShown());
    // The second load must replace the first one's rows: adding to them would give 6000. The rows
    // compare equal only while no generated text is longer than the cache's own columns.
    form().Button1->Click();
    EXPECT_EQ(cache().RecordCount(), 3000u);
    EXPECT_EQ(cacheRows(), serverRowsAsShown());

    for (ui::TButton* timed : {form().Button4, form().Button6}) {
        timed->Click();
        // Five characters, two dashes and five more make 12, with the dashes at index 5.
        EXPECT_EQ(status().size(), 12u) << status(); // "mm:ss--mm:ss"
        EXPECT_EQ(status().substr(5, 2), "--");
        EXPECT_EQ(cache().RecordCount(), 3000u);
    }
}

TEST_F(WindowOverMariaDB, NameFillRewritesEveryRowOrNoneWhenANameDoesNotFit)
{
    database.writeItems({item({"A1", "Bolt", "1", "2", "3", "4", "5", "6", "7", "8"}),
                         item({"A2", std::nullopt, "a", "b", "c", "d", "e", "f", "g", "h"}),
                         item({"A3", "螺絲", "x", "y", "z", "w", "v", "u", "t", "s"})},
                        kKeyedItems);
    form().Button3->Click();
    EXPECT_EQ(status(), kDone);
    // A null name is copied as a null, and item_1 to item_4 keep their values.
    EXPECT_EQ(database.itemRows(),
              (Rows{{"A1", "Bolt", "1", "2", "3", "4", "Bolt", "Bolt", "Bolt", "Bolt"},
                    {"A2", "<null>", "a", "b", "c", "d", "<null>", "<null>", "<null>", "<null>"},
                    {"A3", "螺絲", "x", "y", "z", "w", "螺絲", "螺絲", "螺絲", "螺絲"}}));

    database.exec("update bas_item_master set item_name = 'a name too long' where item_no = 'A3'");
    // The column can be narrowed because item_7 still holds "Bolt", a null and "螺絲"; only
    // item_name has the new text, whose 15 characters do not fit in 10.
    database.exec("alter table bas_item_master modify item_7 varchar(10)");
    const Rows before = database.itemRows();
    // A text of the test's own in the status box shows that the failed click writes nothing there.
    form().Edit1->SetText("typed");
    EXPECT_EQ(errorOfClick(*form().Button3),
              "The database '" + label() + "' refused the change: Data too long for column 'item_7' at row 3.");
    // A1 and A2 fit and A3 is refused, so equal rows mean that the work on the first two was
    // undone too.
    EXPECT_EQ(database.itemRows(), before);
    EXPECT_EQ(status(), "typed");
}

} // namespace
