/*
 * Drives the form's bulk load (Button5) and compares the cache's columns, rows and status text
 * with the database each test wrote. A successful load takes its column order from the query,
 * replaces the former content and sets the final status. The failure tests pin down what survives
 * an error, and some tests mix in the row-by-row load (Button1) to show how the two share one
 * cache.
 */
#include "WindowFixture.h"

#include "ui/Button.h"
#include "ui/DBGrid.h"

#include <QAbstractItemModel>
#include <QTableView>

namespace {

using Rows = std::vector<std::vector<std::string>>;
const std::string kDone = "\xE7\xB5\x90\xE6\x9D\x9F"; // 結束
// Index 7 tells the two layouts apart: it is item_6 in this order but item_7 in the cache's stored
// columns.
const std::vector<std::string> kQueryOrder = {"item_no", "item_name", "item_1", "item_2", "item_3",
                                              "item_4",  "item_5",    "item_6", "item_7", "item_8"};

class BulkLoad : public WindowFixture {};

TEST_F(BulkLoad, TakesOverTheQueryColumnsAndRowsWithTheFirstRowCurrent)
{
    writeDatabase({item({"A1", "Bolt", "1", "2", "3", "4", "5", "6", "7", "8"}),
                   item({"A2", std::nullopt, "a", "b", "c", "d", "e", "f", "g", "h"})});
    form().Button5->Click();

    EXPECT_EQ(cacheColumns(), kQueryOrder) << "item_6 now stands before item_7";
    EXPECT_EQ(cacheRows(), (Rows{{"A1", "Bolt", "1", "2", "3", "4", "5", "6", "7", "8"},
                                 {"A2", "", "a", "b", "c", "d", "e", "f", "g", "h"}}));
    // Reads the current row, so it sees "Bolt" and not the missing name of the second row, which
    // cacheRows() shows as an empty string.
    EXPECT_TRUE(cache().FieldByName("item_name").IsNull() == false);
    EXPECT_EQ(cache().RecNo(), 0);
    EXPECT_EQ(status(), kDone);

    // The grid follows the new columns.
    QAbstractItemModel* model = form().DBGrid1->view()->model();
    ASSERT_EQ(model->columnCount(), 10);
    EXPECT_EQ(model->headerData(7, Qt::Horizontal).toString().toStdString(), "item_6");
    EXPECT_EQ(model->rowCount(), 2);
}

TEST_F(BulkLoad, ColumnsCarryTheDatabaseTypes)
{
    writeDatabase({item({"A1", "Bolt", "1", "2", "3", "4", "5", "6", "7", "8"})});
    form().Button5->Click();
    const ds::TField& itemNo = cache().FieldByName("item_no");
    EXPECT_EQ(itemNo.DataType(), ds::FieldType::WideString);
    EXPECT_EQ(itemNo.Size(), 20u); // declared varchar(20)
}

TEST_F(BulkLoad, EmptyTableGivesTheQueryColumnsAndNoRows)
{
    writeDatabase({});
    form().Button5->Click();
    EXPECT_EQ(cacheColumns(), kQueryOrder);
    EXPECT_EQ(cache().RecordCount(), 0u);
    EXPECT_EQ(status(), kDone);
}

TEST_F(BulkLoad, RepeatingReplacesTheContentAndReleasesItsObjects)
{
    generateDatabase(30);
    // Taken before the first load, so that an object left behind by either click would raise the
    // final count.
    const std::size_t owned = form().ComponentCount();
    form().Button5->Click();
    const Rows first = cacheRows();
    form().Button5->Click();
    EXPECT_EQ(cacheRows(), first);
    EXPECT_EQ(cache().RecordCount(), 30u);
    EXPECT_EQ(form().ComponentCount(), owned);
}

TEST_F(BulkLoad, ARowByRowLoadAfterwardsKeepsTheBulkColumnOrder)
{
    generateDatabase(8);
    form().Button5->Click();
    const Rows bulk = cacheRows();
    // The cache is already filled here; equal rows afterwards mean that this load replaces them
    // and does not append.
    form().Button1->Click();
    EXPECT_EQ(cacheColumns(), kQueryOrder);
    EXPECT_EQ(cacheRows(), bulk);
}

TEST_F(BulkLoad, FailingQueryLeavesCacheAndStatusAsTheyWere)
{
    generateDatabase(4);
    form().Button1->Click();
    const Rows loaded = cacheRows();
    form().Edit1->SetText("typed");
    // The connection has to be closed before the file is removed: on Linux an open handle would go
    // on reading the deleted file.
    form().ADOConnection1->Close();
    std::filesystem::remove(databasePath());
    const std::size_t owned = form().ComponentCount();

    EXPECT_THROW(form().Button5->Click(), std::exception);
    EXPECT_EQ(cacheRows(), loaded);
    // This failure comes before the status field is cleared, unlike a refused value, which leaves
    // it empty.
    EXPECT_EQ(status(), "typed");
    EXPECT_EQ(form().ComponentCount(), owned);
}

TEST_F(BulkLoad, AValueTheColumnTypeRefusesFailsNamingTheColumnAndKeepsTheCache)
{
    gendb::TableOptions typed;
    // SQLite's integer affinity stores '17' as a number but keeps 'A2' as text, so writing the
    // table succeeds and the conflict appears only during the load, after a good first row.
    typed.declaredTypes = {"integer", "varchar(100)", "varchar(255)", "varchar(255)", "varchar(255)",
                           "varchar(255)", "varchar(255)", "varchar(255)", "varchar(255)", "varchar(255)"};
    writeDatabase({item({"17", "Bolt", "1", "2", "3", "4", "5", "6", "7", "8"}),
                   item({"A2", "Nut", "1", "2", "3", "4", "5", "6", "7", "8"})},
                  typed);
    form().Edit1->SetText("typed");
    try {
        form().Button5->Click();
        // FAIL() returns from the test and throws nothing, so the handler below sees only what the
        // click threw.
        FAIL() << "the provider should refuse 'A2' in an integer column";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("item_no"), std::string::npos) << error.what();
    }
    EXPECT_EQ(cacheColumns()[7], "item_7") << "the cache keeps its stored columns";
    EXPECT_TRUE(cache().Active());
    EXPECT_EQ(status(), "") << "the failure comes after the status field was cleared";
}

TEST_F(BulkLoad, AfterAFailedAssignmentTheCacheStaysClosedUntilABulkLoadSucceeds)
{
    generateDatabase(4);
    // An assignment that fails leaves the cache closed with no columns.
    ds::DataPacket damaged{ds::ByteBuffer("not a packet", 12)};
    EXPECT_THROW(cache().SetData(std::move(damaged)), std::exception);
    EXPECT_FALSE(cache().Active());
    EXPECT_EQ(cache().Fields().Count(), 0u);

    try {
        form().Button1->Click();
        FAIL() << "a row-by-row load into a closed cache fails";
    } catch (const std::exception& error) {
        EXPECT_STREQ(error.what(), "cd1: Cannot perform this operation on a closed dataset");
    }
    // The bulk load brings its own columns and can therefore reopen the cache, after which the
    // row-by-row load works again. The final count is 4 and not 8 because the second load replaces
    // the first.
    form().Button5->Click();
    EXPECT_TRUE(cache().Active());
    form().Button1->Click();
    EXPECT_EQ(cache().RecordCount(), 4u);
}

} // namespace
