/*
 * Tests the load behind Button1, which copies the item table into the cache row by row, matching
 * fields by name. The failure tests pin down its order: the query opens, the cache is emptied, the
 * status field is cleared, the rows are copied and the completion text comes last. What a failure
 * leaves in the status field and the cache therefore tells how far the load got. Some tests also
 * compare the form's component count to see that the query was released.
 */
#include "WindowFixture.h"

#include "MessageBoxCatcher.h"

#include "core/CodePage.h"
#include "data/ItemCacheDefinition.h"
#include "dataset/DatabaseError.h"
#include "ui/Button.h"

#include <QTimer>
#include <QtTest/QTest>

namespace {

using Rows = std::vector<std::vector<std::string>>;
const std::string kDone = "\xE7\xB5\x90\xE6\x9D\x9F"; // 結束

class RowByRowLoad : public WindowFixture {};

TEST_F(RowByRowLoad, CopiesEveryRowIntoTheStoredColumnsByName)
{
    writeDatabase({item({"A1", "Bolt", "1", "2", "3", "4", "5", "6", "7", "8"}),
                   item({"A2", "螺絲", "a", "b", "c", "d", "e", "f", "g", "h"})});
    form().Button1->Click();

    // The stored order puts item_7 before item_6; values still land by name.
    EXPECT_EQ(cacheColumns(), (std::vector<std::string>{"item_no", "item_name", "item_1", "item_2", "item_3", "item_4",
                                                         "item_5", "item_7", "item_6", "item_8"}));
    EXPECT_EQ(cacheRows(), (Rows{{"A1", "Bolt", "1", "2", "3", "4", "5", "7", "6", "8"},
                                 {"A2", "螺絲", "a", "b", "c", "d", "e", "g", "f", "h"}}));
    // RecNo() counts from 0, so 1 is the second of the two rows.
    EXPECT_EQ(cache().RecNo(), 1) << "the last copied row is current";
    EXPECT_EQ(status(), kDone);
}

TEST_F(RowByRowLoad, EmptyTableLeavesAnEmptyCacheAndReportsCompletion)
{
    writeDatabase({});
    form().Button1->Click();
    EXPECT_EQ(cache().RecordCount(), 0u);
    // Emptying removes the rows but leaves the cache open, so its columns stay usable.
    EXPECT_TRUE(cache().Active());
    EXPECT_EQ(status(), kDone);
}

TEST_F(RowByRowLoad, NullsStayNull)
{
    writeDatabase({item({"A1", std::nullopt, "x", std::nullopt, "y", "z", "5", std::nullopt, std::nullopt, "8"})});
    form().Button1->Click();
    ASSERT_EQ(cache().RecordCount(), 1u);
    for (const char* name : {"item_name", "item_2", "item_6", "item_7"})
        EXPECT_TRUE(cache().FieldByName(name).IsNull()) << name;
    EXPECT_FALSE(cache().FieldByName("item_1").IsNull());
    // A null shows as an empty text, so cacheRows() alone could not tell it from an empty string;
    // hence the IsNull() checks above.
    EXPECT_EQ(cacheRows()[0][1], "");
}

TEST_F(RowByRowLoad, LongItem7IsCutToFiftyBytesAtACharacterBoundary)
{
    const std::string chinese = "不鏽鋼螺絲附墊片與彈簧華司之組合包裝共二十件入適用於戶外"; // 28 characters
    const std::string longUnicode(90, 'u'); // within the declared varchar(100)
    // The Chinese text takes 84 bytes in UTF-8 and 56 in Big5, so it is over the limit of 50 in
    // both code pages.
    writeDatabase({item({"A1", longUnicode, "", "", "", "", "", "", chinese, longUnicode})});

    form();
    for (core::CodePage codePage : {core::kCodePageUtf8, core::kCodePageBig5}) {
        SCOPED_TRACE(codePage);
        cache().SetAnsiCodePage(codePage);
        cache().SetData(data::itemCacheStoredData()); // the code page takes effect as the cache opens
        form().Button1->Click();
        const core::Variant& value = cache().FieldByName("item_7").Value();
        ASSERT_EQ(value.type(), core::VarType::AnsiString);
        EXPECT_EQ(value.codePage(), codePage);
        // UTF-8 takes 3 bytes a character (16 fit), Big5 takes 2 (25 fit).
        const std::size_t characters = codePage == core::kCodePageUtf8 ? 16 : 25;
        // In UTF-8, 16 characters make 48 bytes and a 17th would need 51; in Big5, 25 characters
        // fill the 50 exactly. substr() counts bytes of the UTF-8 source, so the expected part is
        // 48 or 75 bytes long.
        EXPECT_EQ(value.toUnicode(), chinese.substr(0, characters * 3));
        // The Unicode columns keep their whole text.
        EXPECT_EQ(cache().FieldByName("item_name").AsString(), longUnicode);
    }
}

TEST_F(RowByRowLoad, ColumnNamesInAnotherLetterCaseStillMatch)
{
    gendb::TableOptions upper;
    for (auto name : gendb::kItemColumns) {
        std::string n(name);
        // std::toupper() is undefined for negative values, which a plain char can have, so the
        // cast is needed.
        for (char& c : n)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        upper.columnNames.push_back(n);
    }
    writeDatabase({item({"A1", "Bolt", "1", "2", "3", "4", "5", "6", "7", "8"})}, upper);
    form().Button1->Click();
    EXPECT_EQ(cacheRows(), (Rows{{"A1", "Bolt", "1", "2", "3", "4", "5", "7", "6", "8"}}));
}

TEST_F(RowByRowLoad, MissingColumnFailsAtOpenNamingItAndChangesNothing)
{
    gendb::TableOptions withoutItem3;
    for (auto name : gendb::kItemColumns)
        if (name != "item_3")
            withoutItem3.columnNames.emplace_back(name);
    // The row leaves out the value 3 along with its column, giving nine values for nine names.
    writeDatabase({item({"A1", "Bolt", "1", "2", "4", "5", "6", "7", "8"})}, withoutItem3);
    form().Edit1->SetText("typed");
    // Counted after the form exists and before the click, so a query left behind by the failed
    // load would raise the number.
    const std::size_t owned = form().ComponentCount();

    try {
        form().Button1->Click();
        FAIL() << "the load should fail";
    } catch (const std::exception& error) {
        EXPECT_NE(std::string(error.what()).find("item_3"), std::string::npos) << error.what();
    }
    EXPECT_EQ(status(), "typed");
    EXPECT_EQ(form().ComponentCount(), owned) << "the query is released";
}

TEST_F(RowByRowLoad, MissingCacheColumnFailsWithTheCacheNameInFront)
{
    writeDatabase({item({"A1", "Bolt", "1", "2", "3", "4", "5", "6", "7", "8"})});
    // A cache whose columns lack item_5, as a replaced data packet could leave it.
    std::vector<ds::FieldDesc> columns(cache().FieldDefs().begin(), cache().FieldDefs().end());
    // Index 6 is item_5 in the stored order: item_no, item_name and item_1 to item_4 take 0 to 5.
    columns.erase(columns.begin() + 6);
    ds::PacketWriter writer(columns);
    // No row was added to the writer, so the cache reopens empty with nine columns.
    cache().SetData(writer.finish());

    try {
        form().Button1->Click();
        FAIL() << "the load should fail";
    } catch (const ds::EDatabaseError& error) {
        EXPECT_STREQ(error.what(), "cd1: Field 'item_5' not found");
    }
    EXPECT_EQ(status(), "") << "the failure comes after the status field was cleared";
    EXPECT_FALSE(cache().ControlsDisabled()) << "display updates are resumed";
    // The row is appended before its fields are filled, and the failure does not take it back.
    EXPECT_EQ(cache().RecordCount(), 1u) << "the row being filled stays, unstored";
}

TEST_F(RowByRowLoad, ClosedCacheFailsAtEmptyingAndLeavesEverythingAsItWas)
{
    writeDatabase({item({"A1", "Bolt", "1", "2", "3", "4", "5", "6", "7", "8"})});
    cache().Close();
    form().Edit1->SetText("typed");
    const std::size_t owned = form().ComponentCount();

    try {
        form().Button1->Click();
        FAIL() << "the load should fail";
    } catch (const ds::EDatabaseError& error) {
        EXPECT_STREQ(error.what(), "cd1: Cannot perform this operation on a closed dataset");
    }
    EXPECT_FALSE(cache().Active());
    // The marker survives because emptying the closed cache fails before the status field is
    // cleared.
    EXPECT_EQ(status(), "typed");
    EXPECT_EQ(form().ComponentCount(), owned);
    EXPECT_FALSE(cache().ControlsDisabled());
}

TEST_F(RowByRowLoad, RepeatingTheLoadReplacesTheRows)
{
    generateDatabase(50);
    form().Button1->Click();
    const Rows first = cacheRows();
    form().Button1->Click();
    EXPECT_EQ(cacheRows(), first);
    // The count stays at 50 and does not reach 100, because the cache is emptied before the rows
    // are copied.
    EXPECT_EQ(cache().RecordCount(), 50u);
}

TEST_F(RowByRowLoad, AClickDuringTheFirstMessageProcessingLoadsFirstAndThisLoadAppendsBehind)
{
    generateDatabase(20);
    form().Show();
    int nestedRuns = 0;
    // Queued before the load starts, so it is handled where the load first processes messages.
    QTimer::singleShot(0, [&] {
        // The counter proves that the timer fired inside the outer Click(), since nothing else
        // here processes messages.
        ++nestedRuns;
        QTest::mouseClick(form().Button1->widget(), Qt::LeftButton);
    });
    form().Button1->Click();
    EXPECT_EQ(nestedRuns, 1);
    // The outer load has emptied the cache by the time it processes messages, and it does not do
    // so again. The nested load fills in its 20 rows, then the outer one adds the same 20, which
    // makes row 20 equal to row 0.
    EXPECT_EQ(cache().RecordCount(), 40u) << "the nested load's rows and this load's rows";
    EXPECT_EQ(cacheRows()[0], cacheRows()[20]);
    EXPECT_EQ(status(), kDone);
}

TEST_F(RowByRowLoad, FailedOpenKeepsStatusAndCacheAndTheConnectionClosed)
{
    generateDatabase(5);
    form().Button1->Click();
    const Rows loaded = cacheRows();
    form().Edit1->SetText("typed");
    // The first load left the connection open. It has to be closed so that the next click opens
    // the file anew and finds it gone.
    form().ADOConnection1->Close();
    std::filesystem::remove(databasePath());

    EXPECT_THROW(form().Button1->Click(), std::exception);
    EXPECT_EQ(status(), "typed");
    EXPECT_EQ(cacheRows(), loaded);
    EXPECT_FALSE(form().ADOConnection1->Connected());
    EXPECT_FALSE(std::filesystem::exists(databasePath())) << "the provider never creates the file";
}

TEST_F(RowByRowLoad, UserClickErrorReachesTheErrorReportWithTitleAndPeriod)
{
    form().Show(); // no database in the folder
    // The catcher has to be in place before the click, as the report appears while the click is
    // being handled.
    testsupport::MessageBoxCatcher catcher;
    // An exception from Click() reaches the caller, as the tests above rely on; one from a real
    // mouse click ends in the error report instead.
    QTest::mouseClick(form().Button1->widget(), Qt::LeftButton);
    ASSERT_EQ(catcher.boxes().size(), 1u);
    const auto& box = catcher.boxes().front();
    EXPECT_EQ(box.title, "app_tests");
    EXPECT_EQ(box.icon, QMessageBox::Critical);
    EXPECT_NE(box.text.find("db1.mdb"), std::string::npos) << box.text;
    EXPECT_EQ(box.text.back(), '.');
    EXPECT_TRUE(form().Visible()) << "the window keeps running";
}

} // namespace
