/*
 * Tests the fill behind Button3, which copies each row's item_name into item_5 to item_8. SetUp()
 * writes three rows before each test: a plain one, one with a null name and one with a null in a
 * target column. databaseRows() reads the file through a connection of its own, so the checks see
 * what was stored and not what the cache shows. The failure tests take such a reading before the
 * click and expect the same rows after it.
 */
#include "WindowFixture.h"

#include "ui/Button.h"

#include <sqlite3.h>

namespace {

using Rows = std::vector<std::vector<std::string>>;
const std::string kDone = "\xE7\xB5\x90\xE6\x9D\x9F"; // 結束

// The table's rows read straight from the file, nulls as "<null>".
Rows databaseRows(const std::filesystem::path& file)
{
    sqlite3* db = nullptr;
    EXPECT_EQ(sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db,
                       "select item_no,item_name,item_1,item_2,item_3,item_4,item_5,item_6,item_7,item_8 "
                       "from bas_item_master order by rowid",
                       -1, &statement, nullptr);
    Rows rows;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int c = 0; c < 10; ++c) {
            // SQLite returns a null pointer for a null value, from which a std::string must not be
            // built. Other texts stay valid only until the next step, so they are copied into the
            // row.
            const unsigned char* text = sqlite3_column_text(statement, c);
            row.push_back(text ? reinterpret_cast<const char*>(text) : "<null>");
        }
        rows.push_back(row);
    }
    // The statement has to go first: sqlite3_close() refuses to close a connection that still has
    // one.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

class NameFill : public WindowFixture {
protected:
    void SetUp() override
    {
        writeDatabase({item({"A1", "Bolt", "1", "2", "3", "4", "5", "6", "7", "8"}),
                       item({"A2", std::nullopt, "a", "b", "c", "d", "e", "f", "g", "h"}),
                       item({"A3", "螺絲", "x", "y", "z", "w", std::nullopt, "v", "u", "t"})});
    }
    // A null name is copied like any other value, so A2 loses e to h, and the null item_5 of A3 is
    // replaced by its name.
    const Rows kFilled = {{"A1", "Bolt", "1", "2", "3", "4", "Bolt", "Bolt", "Bolt", "Bolt"},
                          {"A2", "<null>", "a", "b", "c", "d", "<null>", "<null>", "<null>", "<null>"},
                          {"A3", "螺絲", "x", "y", "z", "w", "螺絲", "螺絲", "螺絲", "螺絲"}};
};

// The fill does not write item_name itself, so a second run copies the same values again.
TEST_F(NameFill, EveryRowTakesItsNameInTheFourColumnsAndTwiceEqualsOnce)
{
    form().Button3->Click();
    EXPECT_EQ(databaseRows(databasePath()), kFilled);
    EXPECT_EQ(status(), kDone);
    form().Button3->Click();
    EXPECT_EQ(databaseRows(databasePath()), kFilled);
}

TEST_F(NameFill, TheGridKeepsTheOldValuesUntilTheNextLoad)
{
    form().Button1->Click();
    form().Button3->Click();
    const std::size_t item5 = cache().FindField("item_5")->Index();
    EXPECT_EQ(cache().CellText(0, item5), "5") << "the cache keeps the loaded values";
    form().Button1->Click();
    EXPECT_EQ(cache().CellText(0, item5), "Bolt");
}

TEST_F(NameFill, TheCommandStaysWithTheWindow)
{
    // Two clicks leave two more components with the form, which owns them from then on.
    const std::size_t owned = form().ComponentCount();
    form().Button3->Click();
    form().Button3->Click();
    EXPECT_EQ(form().ComponentCount(), owned + 2);
}

TEST_F(NameFill, AReadOnlyDatabaseFailsAndChangesNothing)
{
    const Rows before = databaseRows(databasePath());
    // Everyone keeps the read bit, so databaseRows() can still compare the table afterwards. These
    // bits do not hold back root, so the test needs an ordinary user.
    std::filesystem::permissions(databasePath(), std::filesystem::perms::owner_read | std::filesystem::perms::group_read
                                                     | std::filesystem::perms::others_read);
    form().Edit1->SetText("typed");
    try {
        form().Button3->Click();
        FAIL() << "writing a read-only database must fail";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("read-only"), std::string::npos) << error.what();
    }
    EXPECT_EQ(databaseRows(databasePath()), before);
    EXPECT_EQ(status(), "typed");
}

TEST_F(NameFill, AFailingStatementChangesNoRow)
{
    // A name too long for a checked column makes the statement fail part-way through the table.
    gendb::TableOptions checked;
    // The first name has 5 characters and passes the check on item_7, the second has 19 and does
    // not. The first row must therefore come out unfilled as well.
    checked.declaredTypes = {"varchar(20)", "varchar(100)", "varchar(255)", "varchar(255)", "varchar(255)",
                             "varchar(255)", "varchar(255)", "varchar(255)",
                             "varchar(10) check (length(item_7) <= 10)", "varchar(255)"};
    writeDatabase({item({"A1", "short", "1", "2", "3", "4", "5", "6", "7", "8"}),
                   item({"A2", "a name far too long", "1", "2", "3", "4", "5", "6", "7", "8"})},
                  checked);
    const Rows before = databaseRows(databasePath());
    EXPECT_THROW(form().Button3->Click(), std::exception);
    EXPECT_EQ(databaseRows(databasePath()), before);
}

} // namespace
