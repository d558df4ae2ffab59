/*
 * Checks the in-memory dataset through its whole life: opened from field definitions or a packet,
 * walked with a cursor, changed row by row, and written out as a packet. Append, Insert and Edit
 * open a pending row that fields write into; Post stores it, Cancel drops it, and moving the
 * cursor posts it. Cell reads see pending values, while Data gives stored ones. Further tests
 * cover refused input, conversion and cutting of texts, and the memory the cache takes.
 */
#include "DataSetTestSupport.h"
#include "Joined.h"

#include "dataset/ClientDataSet.h"

#include <functional>

using namespace ds;
using core::Variant;
using dstest::expectDatabaseError;

namespace {

// Starts each test with an open, empty dataset of two columns. The name "cd1" matters, as the
// expected error messages begin with it.
class ClientDataSetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        cd1.SetName("cd1");
        cd1.FieldDefs() = {{"item_no", FieldType::WideString}, {"qty", FieldType::Integer}};
        cd1.CreateDataSet();
    }

    // Leaves qty unset, so it is null in these rows, and ends in browse state with the last added
    // row current.
    void appendRows(std::initializer_list<const char*> itemNos)
    {
        for (const char* itemNo : itemNos) {
            cd1.Append();
            cd1.FieldByName("item_no").SetValue(Variant::unicode(itemNo));
            cd1.Post();
        }
    }

    // Reads by row number and so leaves the cursor and any edit alone. A row still being inserted
    // is counted and read too.
    std::vector<std::string> column0() const
    {
        std::vector<std::string> out;
        for (std::size_t row = 0; row < cd1.RecordCount(); ++row)
            out.push_back(cd1.CellText(row, 0));
        return out;
    }

    TClientDataSet cd1;
};

using Texts = std::vector<std::string>;

TEST_F(ClientDataSetTest, FieldsAreFoundWhateverTheLetterCase)
{
    // The same field object must come back, so addresses are compared. FindField answers a missing
    // name with null, where FieldByName throws.
    TField& field = cd1.FieldByName("item_no");
    EXPECT_EQ(&cd1.FieldByName("ITEM_NO"), &field);
    EXPECT_EQ(&cd1.FieldByName("Item_No"), &field);
    EXPECT_EQ(cd1.FindField("QTY"), &cd1.Fields()[1]);
    EXPECT_EQ(cd1.FindField("item_x"), nullptr);
}

TEST_F(ClientDataSetTest, MissingFieldNamesTheDataSet)
{
    expectDatabaseError([&] { cd1.FieldByName("item_x"); }, "cd1: Field 'item_x' not found");
    // Without a name the message loses its "cd1: " prefix.
    cd1.SetName("");
    expectDatabaseError([&] { cd1.FieldByName("item_x"); }, "Field 'item_x' not found");
}

TEST_F(ClientDataSetTest, ClosedDataSetRefusesRowOperations)
{
    cd1.Close();
    EXPECT_FALSE(cd1.Active());
    EXPECT_EQ(cd1.Fields().Count(), 0u);
    EXPECT_EQ(cd1.FieldDefs().size(), 2u); // the definitions stay for the next Open
    // Every one of these must give the same message, reads such as RecordCount and CellText
    // included. MoveTo(0) and CellText(0, 0) must complain of the closed dataset and not of the
    // row number.
    const std::pair<const char*, std::function<void()>> operations[] = {
        {"RecordCount", [&] { cd1.RecordCount(); }},
        {"First", [&] { cd1.First(); }},
        {"Next", [&] { cd1.Next(); }},
        {"Last", [&] { cd1.Last(); }},
        {"Prior", [&] { cd1.Prior(); }},
        {"MoveTo", [&] { cd1.MoveTo(0); }},
        {"Append", [&] { cd1.Append(); }},
        {"Insert", [&] { cd1.Insert(); }},
        {"Edit", [&] { cd1.Edit(); }},
        {"Post", [&] { cd1.Post(); }},
        {"Cancel", [&] { cd1.Cancel(); }},
        {"Delete", [&] { cd1.Delete(); }},
        {"EmptyDataSet", [&] { cd1.EmptyDataSet(); }},
        {"CellText", [&] { cd1.CellText(0, 0); }},
        {"Data", [&] { cd1.Data(); }},
    };
    for (const auto& [name, operation] : operations) {
        SCOPED_TRACE(name);
        expectDatabaseError(operation, "cd1: Cannot perform this operation on a closed dataset");
    }
    // Opens from the definitions kept through Close, with no rows.
    cd1.Open();
    EXPECT_EQ(cd1.RecordCount(), 0u);
}

TEST(ClientDataSetOpenTest, DefinitionsThatCannotBeOpenedLeaveItClosed)
{
    // One defect each: no columns, an empty name, a value outside the known field types, and a
    // code page that is not known.
    const std::pair<const char*, std::vector<FieldDesc>> cases[] = {
        {"no fields", {}},
        {"unnamed field", {{"", FieldType::Integer}}},
        {"unknown type", {{"a", static_cast<FieldType>(9)}}},
        {"unknown code page", {{"a", FieldType::String, 10, 0, 12345}}},
    };
    for (const auto& [name, defs] : cases) {
        SCOPED_TRACE(name);
        TClientDataSet dataSet;
        // FieldDefs takes the bad definitions without complaint; they are checked when the dataset
        // is created. The failure must leave no fields behind from a half-done opening.
        dataSet.FieldDefs() = defs;
        EXPECT_THROW(dataSet.CreateDataSet(), EDatabaseError);
        EXPECT_FALSE(dataSet.Active());
        EXPECT_EQ(dataSet.Fields().Count(), 0u);
    }
}

TEST_F(ClientDataSetTest, ValuesAreSetOnlyWhileEditing)
{
    // The Post inside appendRows has put the dataset back into browse state, so both a value and a
    // second Post are refused.
    appendRows({"a"});
    expectDatabaseError([&] { cd1.FieldByName("qty").SetValue(Variant::integer(1)); },
                        "cd1: Dataset not in edit or insert mode");
    expectDatabaseError([&] { cd1.Post(); }, "cd1: Dataset not in edit or insert mode");
}

TEST_F(ClientDataSetTest, EmptyDataSetHasNoCurrentRow)
{
    // With no rows the position is -1 and both ends are true at once. Moves do nothing and a field
    // reads as null, but Delete is an error.
    EXPECT_EQ(cd1.RecNo(), -1);
    EXPECT_TRUE(cd1.Eof());
    EXPECT_TRUE(cd1.Bof());
    cd1.Next();
    cd1.Last();
    EXPECT_EQ(cd1.RecNo(), -1);
    EXPECT_TRUE(cd1.Eof() && cd1.Bof());
    EXPECT_TRUE(cd1.FieldByName("item_no").IsNull());
    expectDatabaseError([&] { cd1.Delete(); }, "cd1: Cannot perform this operation on an empty dataset");
}

TEST_F(ClientDataSetTest, AppendedRowIsCurrentAndCountedUntilPosted)
{
    appendRows({"a", "b"});
    cd1.Append();
    EXPECT_EQ(cd1.State(), DataSetState::Insert);
    // The pending row already counts: two stored rows and this one make 3, and its position is 2.
    EXPECT_EQ(cd1.RecordCount(), 3u);
    EXPECT_EQ(cd1.RecNo(), 2);
    EXPECT_TRUE(cd1.FieldByName("item_no").IsNull());
    cd1.FieldByName("item_no").SetValue(Variant::unicode("c"));
    EXPECT_TRUE(cd1.Modified());
    EXPECT_EQ(cd1.CellText(2, 0), "c"); // views see the pending value
    cd1.Post();
    EXPECT_EQ(cd1.State(), DataSetState::Browse);
    EXPECT_EQ(cd1.RecNo(), 2);
    EXPECT_EQ(cd1.FieldByName("item_no").AsString(), "c");
    EXPECT_EQ(column0(), (Texts{"a", "b", "c"}));
}

// The pending values are reused from row to row: none of the row before may show in the next.
TEST_F(ClientDataSetTest, EveryFieldOfAnAppendedRowStartsNull)
{
    cd1.Append();
    cd1.FieldByName("item_no").SetValue(Variant::unicode("a"));
    cd1.FieldByName("qty").SetValue(Variant::integer(7));
    cd1.Post();
    cd1.Append();
    EXPECT_TRUE(cd1.FieldByName("item_no").IsNull());
    EXPECT_TRUE(cd1.FieldByName("qty").IsNull());
    // Nothing was set since Append, so this stores a row of nulls, whose cells show as empty
    // texts.
    cd1.Post();
    EXPECT_EQ(cd1.CellText(1, 0), "");
    EXPECT_EQ(cd1.CellText(1, 1), "");
    // The first row keeps its 7 although the pending values it came from were reset.
    EXPECT_EQ(cd1.CellText(0, 1), "7");
}

TEST_F(ClientDataSetTest, CursorWalksRowsInOrderAndStopsAtTheEnds)
{
    appendRows({"a", "b", "c"});
    Texts seen;
    // Eof turns true when Next is called on the last row, not on arriving there, so the loop still
    // sees "c".
    for (cd1.First(); !cd1.Eof(); cd1.Next())
        seen.push_back(cd1.FieldByName("item_no").AsString());
    EXPECT_EQ(seen, (Texts{"a", "b", "c"}));
    EXPECT_EQ(cd1.RecNo(), 2); // Next on the last row stays there

    cd1.Prior();
    // Moving back clears Eof.
    EXPECT_FALSE(cd1.Eof());
    EXPECT_EQ(cd1.FieldByName("item_no").AsString(), "b");
    cd1.First();
    EXPECT_TRUE(cd1.Bof());
    // At the first row Prior stays on row 0, as Next does at the other end.
    cd1.Prior();
    EXPECT_EQ(cd1.RecNo(), 0);
    EXPECT_TRUE(cd1.Bof());
    cd1.Last();
    EXPECT_TRUE(cd1.Eof());
    EXPECT_EQ(cd1.FieldByName("item_no").AsString(), "c");
    cd1.MoveTo(1);
    EXPECT_EQ(cd1.FieldByName("item_no").AsString(), "b");
    // Three rows take positions 0 to 2, so 3 is refused.
    EXPECT_THROW(cd1.MoveTo(3), EDatabaseError);
}

TEST_F(ClientDataSetTest, CancelTakesAnAppendedRowOutAgain)
{
    appendRows({"a", "b"});
    cd1.Append();
    cd1.FieldByName("item_no").SetValue(Variant::unicode("c"));
    cd1.Cancel();
    EXPECT_EQ(cd1.State(), DataSetState::Browse);
    EXPECT_EQ(cd1.RecordCount(), 2u);
    // Back on "b", which was current before the Append.
    EXPECT_EQ(cd1.RecNo(), 1);
    EXPECT_EQ(column0(), (Texts{"a", "b"}));

    cd1.EmptyDataSet();
    // With no stored row to go back to, cancelling must restore -1 and not leave position 0.
    cd1.Append();
    cd1.Cancel();
    EXPECT_EQ(cd1.RecNo(), -1);
}

TEST_F(ClientDataSetTest, InsertGoesBeforeTheCurrentRow)
{
    appendRows({"a", "b", "c"});
    // The new row takes position 1, and "b" moves from 1 to 2.
    cd1.MoveTo(1);
    cd1.Insert();
    EXPECT_EQ(cd1.RecNo(), 1);
    cd1.FieldByName("item_no").SetValue(Variant::unicode("x"));
    cd1.Post();
    EXPECT_EQ(column0(), (Texts{"a", "x", "b", "c"}));
    EXPECT_EQ(cd1.FieldByName("item_no").AsString(), "x");

    TClientDataSet empty;
    empty.FieldDefs() = {{"v", FieldType::Integer}};
    empty.CreateDataSet();
    // No current row to go before: the new one becomes row 0.
    empty.Insert();
    EXPECT_EQ(empty.RecNo(), 0);
}

TEST_F(ClientDataSetTest, EditPostsOrCancelsChangesOfARow)
{
    appendRows({"a", "b"});
    cd1.First();
    cd1.Edit();
    cd1.FieldByName("item_no").SetValue(Variant::unicode("changed"));
    // Drops the pending "changed"; the stored "a" was never touched.
    cd1.Cancel();
    EXPECT_EQ(cd1.FieldByName("item_no").AsString(), "a");

    cd1.Edit();
    // The text is converted to the column's type, so the value posted below is the integer 12.
    cd1.FieldByName("qty").SetAsString("12");
    EXPECT_EQ(cd1.CellText(0, 1), "12");
    cd1.Post();
    EXPECT_EQ(cd1.FieldByName("qty").Value(), Variant::integer(12));
    EXPECT_EQ(cd1.FieldByName("item_no").AsString(), "a"); // the untouched value stays
    EXPECT_EQ(column0(), (Texts{"a", "b"}));
}

TEST_F(ClientDataSetTest, MovingWhileEditingPostsTheRow)
{
    appendRows({"a"});
    cd1.Append();
    cd1.FieldByName("item_no").SetValue(Variant::unicode("b"));
    // First posts "b" before it moves; the row would be lost if the move cancelled the edit
    // instead.
    cd1.First();
    EXPECT_EQ(cd1.State(), DataSetState::Browse);
    EXPECT_EQ(column0(), (Texts{"a", "b"}));

    cd1.Edit();
    cd1.FieldByName("item_no").SetValue(Variant::unicode("a2"));
    cd1.Append(); // posts the edit too
    // Takes back just the new row: "a2" was already posted when Append began.
    cd1.Cancel();
    EXPECT_EQ(column0(), (Texts{"a2", "b"}));
}

TEST_F(ClientDataSetTest, DeleteRemovesTheCurrentRow)
{
    appendRows({"a", "b", "c"});
    cd1.MoveTo(1);
    // The row after the deleted one moves up into its position, so "c" becomes current at 1.
    cd1.Delete();
    EXPECT_EQ(column0(), (Texts{"a", "c"}));
    EXPECT_EQ(cd1.FieldByName("item_no").AsString(), "c");
    cd1.Delete(); // the last row: the one before becomes current
    EXPECT_EQ(cd1.RecNo(), 0);
    EXPECT_EQ(cd1.FieldByName("item_no").AsString(), "a");
    cd1.Delete();
    EXPECT_EQ(cd1.RecNo(), -1);
    EXPECT_TRUE(cd1.Eof() && cd1.Bof());

    appendRows({"a"});
    cd1.Append();
    cd1.Delete(); // of a row being inserted: cancels it
    EXPECT_EQ(column0(), (Texts{"a"}));
    EXPECT_EQ(cd1.State(), DataSetState::Browse);
}

TEST_F(ClientDataSetTest, EmptyDataSetDropsEveryRowAndTheOneBeingFilled)
{
    appendRows({"a", "b"});
    cd1.Append();
    cd1.FieldByName("item_no").SetValue(Variant::unicode("c"));
    // Both the stored rows and the pending "c" go without a Post, but the dataset stays open and
    // its columns remain, so rows can be added at once.
    cd1.EmptyDataSet();
    EXPECT_EQ(cd1.State(), DataSetState::Browse);
    EXPECT_EQ(cd1.RecordCount(), 0u);
    EXPECT_EQ(cd1.RecNo(), -1);
    EXPECT_EQ(cd1.Fields().Count(), 2u);
    appendRows({"d"});
    EXPECT_EQ(column0(), (Texts{"d"}));
}

TEST_F(ClientDataSetTest, RefusedValueLeavesThePendingValue)
{
    cd1.Append();
    cd1.FieldByName("qty").SetValue(Variant::integer(5));
    // "five" is no integer. The refusal must come before the pending value is changed, so the 5 is
    // still there afterwards.
    expectDatabaseError([&] { cd1.FieldByName("qty").SetValue(Variant::unicode("five")); },
                        "Invalid value for field 'qty'");
    EXPECT_EQ(cd1.FieldByName("qty").Value(), Variant::integer(5));
    // Clear makes the pending value null, without ending the edit.
    cd1.FieldByName("qty").Clear();
    EXPECT_TRUE(cd1.FieldByName("qty").IsNull());
}

TEST_F(ClientDataSetTest, SetDataReplacesColumnsAndRows)
{
    appendRows({"old"});
    const std::vector<FieldDesc> columns = {{"item_6", FieldType::WideString}, {"ITEM_7", FieldType::Integer}};
    // The packet brings its own columns, so the fixture's item_no and qty go together with the old
    // row.
    cd1.SetData(dstest::packetOf(columns, {{Variant::unicode("first"), Variant::integer(1)},
                                           {Variant::unicode("second"), Variant()}}));
    EXPECT_EQ(cd1.FieldDefs(), columns);
    ASSERT_EQ(cd1.Fields().Count(), 2u);
    // Names keep the letter case of the packet, even though lookups ignore it: the column ITEM_7
    // is found as item_7 further down.
    EXPECT_EQ(cd1.Fields()[0].FieldName(), "item_6");
    EXPECT_EQ(cd1.Fields()[1].FieldName(), "ITEM_7");
    EXPECT_EQ(cd1.RecordCount(), 2u);
    EXPECT_EQ(cd1.RecNo(), 0);
    EXPECT_EQ(cd1.FieldByName("item_6").AsString(), "first");
    EXPECT_EQ(cd1.FindField("item_no"), nullptr);

    // Rows go on after the packet's rows, and the whole round-trips.
    cd1.Append();
    // A text given to an Integer column is converted, so "3" is accepted here and comes out of the
    // copy as "3".
    cd1.FieldByName("item_7").SetValue(Variant::unicode("3"));
    cd1.Post();
    TClientDataSet copy;
    // Sends the two rows from the packet and the one appended through Data and back, the null
    // included.
    copy.SetData(cd1.Data());
    EXPECT_EQ(copy.RecordCount(), 3u);
    EXPECT_EQ(copy.CellText(1, 0), "second");
    EXPECT_EQ(copy.CellText(1, 1), "");
    EXPECT_EQ(copy.CellText(2, 1), "3");
}

TEST_F(ClientDataSetTest, FailedSetDataLeavesTheDataSetClosedUntilAGoodOne)
{
    appendRows({"a"});
    // A packet that cannot be read. The row added before it gives the dataset something it must
    // drop.
    EXPECT_THROW(cd1.SetData(dstest::packetOfBytes("ILDP\x07")), EDataPacketError);
    EXPECT_FALSE(cd1.Active());
    EXPECT_EQ(cd1.Fields().Count(), 0u);
    // The definitions go too, unlike after Close, which keeps them for the next Open.
    EXPECT_TRUE(cd1.FieldDefs().empty());
    expectDatabaseError([&] { cd1.EmptyDataSet(); }, "cd1: Cannot perform this operation on a closed dataset");
    expectDatabaseError([&] { cd1.Append(); }, "cd1: Cannot perform this operation on a closed dataset");

    // The failure does not last: a good packet opens the same object again.
    cd1.SetData(dstest::packetOf({{"v", FieldType::Integer}}, {{Variant::integer(9)}}));
    EXPECT_TRUE(cd1.Active());
    EXPECT_EQ(cd1.FieldByName("V").AsString(), "9");
}

TEST_F(ClientDataSetTest, DataLeavesOutARowStillBeingInserted)
{
    appendRows({"a"});
    cd1.Append();
    cd1.FieldByName("item_no").SetValue(Variant::unicode("pending"));
    // One row, although RecordCount would say 2 at this point: the row being inserted is not
    // stored yet.
    const PacketContents contents = readPacket(cd1.Data().bytes());
    EXPECT_EQ(contents.rowCount, 1u);

    cd1.Post();
    cd1.Edit();
    cd1.FieldByName("item_no").SetValue(Variant::unicode("edited"));
    TClientDataSet copy;
    copy.SetData(cd1.Data()); // the stored values, not the pending ones
    // "pending" was stored by the Post above; "edited" is still just a pending value.
    EXPECT_EQ(copy.CellText(1, 0), "pending");
}

TEST(ClientDataSetTextTest, DisplayTextOfEveryType)
{
    TClientDataSet dataSet;
    // One column of each type, and a second Integer at the end that is never set, to show how a
    // null reads.
    dataSet.FieldDefs() = {{"w", FieldType::WideString},    {"s", FieldType::String, 0, 0, core::kCodePageBig5},
                           {"i", FieldType::Integer},       {"f", FieldType::Float},
                           {"b", FieldType::Boolean},       {"d", FieldType::DateTime},
                           {"x", FieldType::Blob},          {"n", FieldType::Integer}};
    dataSet.CreateDataSet();
    dataSet.Append();
    // Seven texts for eight columns. The blob takes its two bytes as they are and shows them as
    // the hex "01AB"; "true" is shown as "True".
    const char* typed[] = {"結束", "結束", "-7", "0.1", "true", "2024-03-05 07:08:09", "\x01\xAB"};
    for (std::size_t c = 0; c < 7; ++c)
        dataSet.Fields()[c].SetAsString(typed[c]);
    dataSet.Post();
    const char* shown[] = {"結束", "結束", "-7", "0.1", "True", "2024-03-05 07:08:09", "01AB", ""};
    // The field and the cell must agree: one reads the current row, the other goes by row and
    // column.
    for (std::size_t c = 0; c < 8; ++c) {
        EXPECT_EQ(dataSet.Fields()[c].AsString(), shown[c]) << c;
        EXPECT_EQ(dataSet.CellText(0, c), shown[c]) << c;
    }
    // Stored in the column's Big5, two bytes a character, though it is shown as UTF-8.
    EXPECT_EQ(dataSet.Fields()[1].Value().rawText(), "\xB5\xB2\xA7\xF4");
}

// A 50-byte String column cuts long Chinese text at a character boundary, without an error.
TEST(ClientDataSetTextTest, LongChineseTextIsCutToFiftyBytesAtACharacter)
{
    struct Case {
        const char* name;
        core::CodePage columnCodePage;
        core::CodePage ansiCodePage;
        std::size_t keptBytes;
        std::size_t keptCharacters;
    };
    // Bytes kept are the most whole characters that fit into 50: 16 of 3 bytes make 48, as a 17th
    // would need 51, and 25 of 2 bytes fill 50 exactly. A column code page of 0 stands for the
    // dataset's ANSI code page; one named by the column wins over it.
    const Case cases[] = {
        {"UTF-8 column, 3-byte characters", core::kCodePageUtf8, core::kCodePageBig5, 48, 16},
        {"Big5 through the ANSI code page, 2-byte characters", 0, core::kCodePageBig5, 50, 25},
        {"Big5 named by the column", core::kCodePageBig5, core::kCodePageUtf8, 50, 25},
    };
    // 26 characters are 78 bytes in UTF-8 and 52 in Big5, too long for 50 bytes either way.
    std::string text;
    for (int i = 0; i < 26; ++i)
        text += "中";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TClientDataSet dataSet;
        // Set before the dataset is created, so that the column without a code page of its own can
        // take this one.
        dataSet.SetAnsiCodePage(c.ansiCodePage);
        dataSet.FieldDefs() = {{"item_7", FieldType::String, 50, 0, c.columnCodePage}};
        dataSet.CreateDataSet();
        dataSet.Append();
        dataSet.FieldByName("item_7").SetValue(Variant::unicode(text));
        dataSet.Post();
        const TField& field = dataSet.FieldByName("item_7");
        EXPECT_EQ(field.Value().rawText().size(), c.keptBytes);
        // AsString gives UTF-8 whatever the column stores, hence 3 bytes for each character kept.
        EXPECT_EQ(field.AsString(), text.substr(0, c.keptCharacters * 3));
        EXPECT_EQ(field.CodePage(), c.columnCodePage != 0 ? c.columnCodePage : c.ansiCodePage);
        EXPECT_EQ(dataSet.FieldDefs()[0].codePage, c.columnCodePage); // the definition itself stays
    }
}

// The cache's memory target: at most the payload plus 8 bytes per value, on both ways of filling it.
TEST(ClientDataSetMemoryTest, CacheHoldsAtMostPayloadPlusEightBytesPerValue)
{
    constexpr std::size_t kRows = 100000, kColumns = 10;
    std::vector<FieldDesc> columns;
    for (std::size_t c = 0; c < kColumns; ++c)
        columns.push_back({"c" + std::to_string(c), FieldType::WideString});
    std::vector<std::string> names;
    for (const FieldDesc& column : columns)
        names.push_back(column.name);

    TClientDataSet rowByRow;
    rowByRow.FieldDefs() = columns;
    rowByRow.CreateDataSet();
    rowByRow.DisableControls();
    // Fed with the same values as the dataset, so one payload and one limit serve both ways of
    // filling.
    PacketWriter writer(columns);
    Variant value;
    std::size_t payload = 0;
    for (std::size_t r = 0; r < kRows; ++r) {
        rowByRow.Append();
        for (std::size_t c = 0; c < kColumns; ++c) {
            // Texts from "v0" to "v976", 2 to 4 bytes each: with values this short, the
            // bookkeeping of the cache weighs more than the payload.
            value.setUnicode(testsupport::joined({"v", std::to_string(r * c % 977)}));
            payload += value.rawText().size();
            rowByRow.FieldByName(names[c]).SetValue(value);
            writer.addText(value.rawText());
        }
        rowByRow.Post();
        writer.endRow();
    }
    rowByRow.EnableControls();
    // A million values allow 8,000,000 bytes beyond the payload.
    const std::size_t limit = payload + 8 * kRows * kColumns;
    EXPECT_LE(rowByRow.CacheBytes(), limit);
    // The lower bound guards the measure itself: a count that missed some of the held bytes could
    // pass the upper one.
    EXPECT_GE(rowByRow.CacheBytes(), payload);

    TClientDataSet bulk;
    bulk.SetData(writer.finish());
    EXPECT_LE(bulk.CacheBytes(), limit);
    EXPECT_GE(bulk.CacheBytes(), payload);
    // A sample near the end: 99999 * 3 % 977 is 58, so both should hold "v58".
    EXPECT_EQ(bulk.CellText(kRows - 1, 3), rowByRow.CellText(kRows - 1, 3));

    rowByRow.EmptyDataSet();
    // Emptying must give the blocks back, not keep them for later rows.
    EXPECT_LT(rowByRow.CacheBytes(), 4096u);
}

} // namespace

namespace {

// A cell just past the last row or column is out of range, named so.
TEST_F(ClientDataSetTest, ACellPastTheLastRowOrColumnIsOutOfRange)
{
    appendRows({"A1", "A2"});
    core::Variant value;
    // Two rows and two columns, so 2 is the first number past either end. The column is tried with
    // a valid row, so that the message can be about the column.
    dstest::expectDatabaseError([&] { cd1.GetCellValue(2, 0, value); }, "cd1: Row 2 is out of range");
    dstest::expectDatabaseError([&] { cd1.GetCellValue(1, 2, value); }, "cd1: Column 2 is out of range");
    cd1.GetCellValue(1, 1, value);
    // The last cell of the table is in range; it is null because appendRows leaves qty unset.
    EXPECT_TRUE(value.isNull());
}

// The cache counts its rows and the values it holds for the row being edited; a
// refused packet leaves nothing of the rows before it.
TEST_F(ClientDataSetTest, CacheBytesCountTheEditedValuesAndNothingAfterARefusedPacket)
{
    appendRows({"A1"});
    const std::size_t browsing = cd1.CacheBytes();
    cd1.Edit();
    cd1.FieldByName("item_no").SetValue(Variant::unicode(std::string(5000, 'x')));
    // The edit holds 5000 bytes more; the bound asks for most of them without fixing the exact
    // bookkeeping.
    EXPECT_GE(cd1.CacheBytes(), browsing + 4000);
    cd1.Cancel();

    cd1.EmptyDataSet();
    // 2000 rows of 46 bytes are 92,000 bytes of text, far above the 16 KiB allowed after the
    // refused packet, so rows still held would show.
    for (int i = 0; i < 2000; ++i)
        appendRows({"a row of some length to fill more than a block"});
    EXPECT_THROW(cd1.SetData(dstest::packetOfBytes("damaged")), EDataPacketError);
    EXPECT_LT(cd1.CacheBytes(), std::size_t(16) << 10) << "the old rows are still held";
}

// A table of one short row holds one small block, and a row larger than any block still fits.
TEST_F(ClientDataSetTest, BlocksFitSmallTablesAndLargeRows)
{
    appendRows({"A1"});
    EXPECT_LT(cd1.CacheBytes(), std::size_t(20) << 10);
    // 3 MiB in a single value, added after a small row, so the cache already has a block when it
    // must make room for this one.
    const std::string large(3 << 20, 'L');
    cd1.Append();
    cd1.FieldByName("item_no").SetValue(Variant::unicode(large));
    cd1.Post();
    EXPECT_EQ(cd1.CellText(1, 0), large);
    // The earlier row must still read the same after the large one was stored.
    EXPECT_EQ(cd1.CellText(0, 0), "A1");
}

} // namespace
