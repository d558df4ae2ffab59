/*
 * Tests loads and the name fill where a table's declared columns and its stored values disagree,
 * or where the table changes while the window is open. Each test writes its table through the
 * fixture, clicks a load button (Button1 or Button5) or the fill button (Button3), and then reads
 * the cache's current record by field name. A load after a failed fill shows what the file still
 * holds.
 */
#include "WindowFixture.h"

#include "ado/OleException.h"
#include "ui/Button.h"

#include <sqlite3.h>

namespace {

// What the database holds is what the window shows and what the name fill may write.
class DatabaseContents : public WindowFixture {
protected:
    // Item columns declared narrower than the values other programs stored in them.
    void writeNarrowItems()
    {
        // SQLite does not enforce the length in varchar(n), so the 30-character number is stored
        // in varchar(20) and the 8 characters of LongName in varchar(3), both whole.
        gendb::TableOptions narrow;
        narrow.declaredTypes = {"varchar(20)", "varchar(3)", "varchar(3)", "varchar(3)", "varchar(3)",
                                "varchar(3)", "varchar(3)", "varchar(3)", "varchar(3)", "varchar(3)"};
        writeDatabase({item({kLongNumber, "LongName", "1", "2", "3", "4", "5", "6", "7", "8"})}, narrow);
    }
    // Works through its own SQLite connection, so the form is not told that the table is a new
    // one. A failed ASSERT here leaves only this helper, and the calling test goes on.
    void recreateTable(const std::string& script)
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(databasePath().c_str(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db, ("drop table bas_item_master;" + script).c_str(), nullptr, nullptr, nullptr),
                  SQLITE_OK)
            << sqlite3_errmsg(db);
        sqlite3_close(db);
    }
    std::string value(const char* column) { return cache().FieldByName(column).AsString(); }

    const std::string kLongNumber = "A23456789012345678901234567890"; // 30 characters
};

TEST_F(DatabaseContents, BothLoadsBringWholeValuesWiderThanTheirDeclaredColumns)
{
    writeNarrowItems();
    // Button1 comes a second time so that each kind of load also runs straight after the other
    // one.
    for (ui::TButton* load : {form().Button1, form().Button5, form().Button1}) {
        load->Click();
        ASSERT_EQ(cache().RecordCount(), 1u);
        EXPECT_EQ(value("item_no"), kLongNumber) << load->Name();
        EXPECT_EQ(value("item_name"), "LongName") << load->Name();
    }
    EXPECT_EQ(cache().FieldByName("item_name").Size(), 3u) << "the declared width stays the column's size";
}

TEST_F(DatabaseContents, ANameThatDoesNotFitATargetColumnFailsTheFillAndChangesNothing)
{
    writeNarrowItems();
    // The typed text is a marker: finding it again afterwards shows that the failed fill never
    // touched the status field.
    form().Edit1->SetText("typed");
    try {
        form().Button3->Click();
        FAIL() << "the fill must not store 'LongName' in a column of three characters";
    } catch (const ado::EOleException& error) {
        EXPECT_STREQ(error.what(),
                     "The value of 'item_5' is 8 characters long; the column 'bas_item_master.item_5' holds at most 3.");
    }
    EXPECT_EQ(status(), "typed");
    // The cache may lag behind the file, so only a fresh load can prove that item_5 still holds 5.
    form().Button5->Click();
    EXPECT_EQ(value("item_5"), "5");
}

TEST_F(DatabaseContents, LoadsFollowATableMadeAnewWhileTheWindowRuns)
{
    gendb::TableOptions typed;
    // The number column starts as integer and comes back as varchar(10) holding A1, while the name
    // column grows from 5 to 40. A load that kept the earlier type or width would fail on A1 or on
    // the 24-character name.
    typed.declaredTypes = {"integer", "varchar(5)", "text", "text", "text", "text", "text", "text", "text", "text"};
    writeDatabase({item({"1", "Bolt", "1", "2", "3", "4", "5", "6", "7", "8"})}, typed);
    form().Button1->Click();
    EXPECT_EQ(value("item_no"), "1");

    recreateTable("create table bas_item_master(item_no varchar(10), item_name varchar(40), item_1, item_2, item_3,"
                  " item_4, item_5, item_6, item_7, item_8);"
                  "insert into bas_item_master values('A1', 'A name wider than before', 1, 2, 3, 4, 5, 6, 7, 8);");
    form().Button1->Click();
    EXPECT_EQ(value("item_no"), "A1");
    form().Button5->Click();
    EXPECT_EQ(cache().FieldByName("item_no").DataType(), ds::FieldType::WideString);
    EXPECT_EQ(cache().FieldByName("item_name").Size(), 40u);
    EXPECT_EQ(value("item_name"), "A name wider than before");
}

} // namespace
