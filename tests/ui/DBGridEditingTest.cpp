// Editing the item cache in place: typing, F2, double click, Enter, Escape,
// refused values, Insert, the down arrow on the last row, Ctrl+Delete.
#include "GridFixture.h"

#include "support/MessageBoxCatcher.h"

#include "ui/ReportTexts.h"

#include <QInputMethodEvent>

namespace {

using uitest::indicatorText;
using Indicator = ui::DataSetModel::RowIndicator;
using ds::DataSetState;

// Three rows, item_no "A1" to "A3" with qty 1 to 3. The tests rely on the column order: 0 is
// item_no, 1 is qty, 2 is item_name. GoogleTest builds a new fixture for each test, so an edit in
// one test can't reach the next.
class GridEditing : public uitest::GridWindow {
protected:
    void SetUp() override
    {
        fill(3);
        showWithFocus();
    }
};

TEST_F(GridEditing, TypingStartsEditingWithTheCharacterAndEnterPosts)
{
    // No F2 comes first: the character itself opens the editor and replaces "A1" instead of being
    // added to it. The dataset enters Edit with this keystroke, while F2 alone leaves it in
    // Browse.
    type("X");
    // ASSERT and not EXPECT, because the next line dereferences the pointer. A missing editor then
    // fails this one test instead of crashing the whole run.
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text(), "X");
    EXPECT_EQ(focused(), editor());
    EXPECT_EQ(cache.State(), DataSetState::Edit);
    EXPECT_EQ(indicator(0), indicatorText(Indicator::Editing));

    // This text goes to the editor, which now has the focus, so "X" grows to "X-9".
    type("-9");
    press(Qt::Key_Return);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(focused(), view);
    EXPECT_EQ(cache.State(), DataSetState::Browse);
    // Enter posts and stays on the row. The cursor remains at 0, which is why stored() and cell(0,
    // 0) can be compared on the same record.
    EXPECT_EQ(cache.RecNo(), 0);
    EXPECT_EQ(stored("item_no"), "X-9");
    EXPECT_EQ(cell(0, 0), "X-9");
    EXPECT_EQ(indicator(0), indicatorText(Indicator::Current));
}

TEST_F(GridEditing, F2AndDoubleClickEditTheCurrentTextAndEscapeCancels)
{
    press(Qt::Key_F2);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text(), "A1");
    EXPECT_EQ(cache.State(), DataSetState::Browse); // nothing changed yet
    // Nothing was typed, so there is no row edit to cancel and Escape only has to close the
    // editor.
    press(Qt::Key_Escape);
    EXPECT_EQ(editor(), nullptr);

    // The row comes first, then the column: row 1 is the record "A2".
    doubleClick(1, 0);
    EXPECT_EQ(cache.RecNo(), 1);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text(), "A2");
    type("x"); // replaces the selected text
    EXPECT_EQ(cache.State(), DataSetState::Edit);
    press(Qt::Key_Tab); // stored in the field, the row still being edited
    // Tab moves from column 0 to column 1 of the same row. Only leaving the row posts it, so the
    // dataset must still be in Edit here.
    EXPECT_EQ(currentCell(), std::make_pair(1, 1));
    EXPECT_EQ(cell(1, 0), "x");
    EXPECT_EQ(cache.State(), DataSetState::Edit);

    // By now "x" is in the field and no longer just in an editor. Escape therefore has to cancel
    // the dataset's edit to bring "A2" back.
    press(Qt::Key_Escape);
    EXPECT_EQ(cache.State(), DataSetState::Browse);
    EXPECT_EQ(cell(1, 0), "A2");
    EXPECT_EQ(stored("item_no"), "A2");
}

TEST_F(GridEditing, EscapeInTheEditorCancelsTheRowsEdit)
{
    goTo(2, 0);
    type("Z");
    ASSERT_NE(editor(), nullptr);
    // Typing has already put the dataset into Edit, so a single Escape must both close the editor
    // and cancel the row. An inserted row behaves differently and needs a second Escape.
    press(Qt::Key_Escape);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(cache.State(), DataSetState::Browse);
    EXPECT_EQ(cell(2, 0), "A3");
}

TEST_F(GridEditing, RefusedValueIsReportedAndTheEditorKeepsTheTypedText)
{
    testsupport::MessageBoxCatcher catcher;
    goTo(0, 1);
    // The editor takes the letter without complaint. The value is judged when it is to be stored,
    // so the single message counted below belongs to Enter.
    type("12x");
    press(Qt::Key_Return);
    // A message box can take the activation from the window, so the window is made active again
    // before the focus is checked.
    reactivateWindow();
    EXPECT_EQ(focused(), editor());

    ASSERT_EQ(catcher.count(), 1u);
    // The dataset's message is passed through the same helper the program uses for its reports, so
    // the test doesn't spell out the punctuation itself.
    EXPECT_EQ(catcher.last().text, ui::withClosingPeriod("Invalid value for field 'qty'"));
    EXPECT_EQ(catcher.last().icon, QMessageBox::Critical);
    EXPECT_EQ(catcher.last().title, application.Title());
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text(), "12x");
    EXPECT_EQ(cache.State(), DataSetState::Edit);
    // The refused text exists only in the editor; the field still holds the 1 it was filled with.
    EXPECT_EQ(stored("qty"), "1");

    // Moving away is refused too, until the user corrects the value.
    press(Qt::Key_Down);
    // Down first tries to store "12x" again, which brings the second message. As that fails, the
    // move is given up and the cursor stays on row 0.
    reactivateWindow();
    EXPECT_EQ(catcher.count(), 2u);
    EXPECT_EQ(cache.RecNo(), 0);
    ASSERT_NE(editor(), nullptr);

    // This works only if the typed text is neither selected nor replaced after the refusal:
    // Backspace then removes just the "x", and "12" is a valid number. The message count staying
    // at 2 shows that it was accepted.
    press(Qt::Key_Backspace, Qt::NoModifier);
    press(Qt::Key_Return);
    EXPECT_EQ(catcher.count(), 2u);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(cache.State(), DataSetState::Browse);
    EXPECT_EQ(stored("qty"), "12");
}

TEST_F(GridEditing, LeavingTheRowPostsIt)
{
    goTo(0, 2);
    type("changed");
    // One key does three things in order: the text is stored in the field, the row is posted, and
    // the cursor moves to row 1. Row 0 then has no indicator, since it is neither current nor
    // being edited.
    press(Qt::Key_Down);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(cache.RecNo(), 1);
    EXPECT_EQ(cache.State(), DataSetState::Browse);
    EXPECT_EQ(cell(0, 2), "changed");
    EXPECT_EQ(indicator(0), "");
}

TEST_F(GridEditing, TextFromAnInputMethodStartsEditing)
{
    goTo(1, 2);
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("結束"));
    // The event is sent to the view because no editor exists yet. Committed text must open one
    // just as a typed character does, although no key event carries it.
    QApplication::sendEvent(view, &commit);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(editor()->text(), QString::fromUtf8("結束"));
    type("-01");
    // Qt reports the keypad's Enter as Key_Enter and the main one as Key_Return, so both need to
    // be handled. The posted value is the committed text followed by "-01".
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(stored("item_name"), "結束-01");
}

TEST_F(GridEditing, InsertAddsARowBeforeTheCurrentOne)
{
    goTo(1, 0);
    // The new row takes index 1 and pushes "A2" down to 2. The model already counts it, giving 4
    // rows, while it is still pending.
    press(Qt::Key_Insert);
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(cache.State(), DataSetState::Insert);
    EXPECT_EQ(cache.RecNo(), 1);
    EXPECT_EQ(currentCell(), std::make_pair(1, 0));
    EXPECT_EQ(indicator(1), indicatorText(Indicator::Inserting));
    EXPECT_EQ(cell(2, 0), "A2");

    type("N1");
    // Posting must leave the row where it was inserted, so the order is A1, N1, A2 and the cursor
    // doesn't move.
    press(Qt::Key_Return);
    EXPECT_EQ(cache.State(), DataSetState::Browse);
    ASSERT_EQ(cache.RecordCount(), 4u);
    EXPECT_EQ(cell(0, 0), "A1");
    EXPECT_EQ(cell(1, 0), "N1");
    EXPECT_EQ(cell(2, 0), "A2");
    EXPECT_EQ(indicator(1), indicatorText(Indicator::Current));
}

TEST_F(GridEditing, SecondEscapeCancelsAnInsertedRow)
{
    goTo(1, 0);
    press(Qt::Key_Insert);
    type("N1");
    press(Qt::Key_Escape); // drops the typed text
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(cache.State(), DataSetState::Insert);
    EXPECT_EQ(model.rowCount(), 4);

    // No editor is open now, so this Escape reaches the pending row itself and removes it: 4 rows
    // become 3, and "A2" is back at index 1.
    press(Qt::Key_Escape);
    EXPECT_EQ(cache.State(), DataSetState::Browse);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(cell(1, 0), "A2");
    // The test doesn't fix the row the cursor lands on, only that the view and the dataset agree
    // about it.
    EXPECT_EQ(cache.RecNo(), view->currentIndex().row());
}

TEST_F(GridEditing, DownArrowOnTheLastRowAppendsARowThatGoesAgainWhenLeftUntouched)
{
    goTo(2, 1);
    // Down has no row to move to and appends one instead. The column is kept, so the current cell
    // goes from (2, 1) to (3, 1).
    press(Qt::Key_Down);
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(cache.State(), DataSetState::Insert);
    EXPECT_EQ(currentCell(), std::make_pair(3, 1));
    EXPECT_EQ(indicator(3), indicatorText(Indicator::Inserting));

    press(Qt::Key_Down); // one new row at a time
    EXPECT_EQ(model.rowCount(), 4);

    // Nothing was entered in the new row, so leaving it drops it instead of posting an empty
    // record. The count returns to 3 and the cursor to row 2, the old last row.
    press(Qt::Key_Up);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(cache.RecordCount(), 3u);
    EXPECT_EQ(cache.State(), DataSetState::Browse);
    EXPECT_EQ(cache.RecNo(), 2);
    EXPECT_EQ(currentCell(), std::make_pair(2, 1));
}

TEST_F(GridEditing, AnAppendedRowWithAValueStaysWhenLeft)
{
    goTo(2, 0);
    press(Qt::Key_Down);
    // This value is what keeps the row: the click below stores and posts it, where an untouched
    // row would be dropped. The qty was never set, so its cell stays empty.
    type("A4");
    click(0, 0);
    EXPECT_EQ(cache.State(), DataSetState::Browse);
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(cell(3, 0), "A4");
    EXPECT_EQ(cell(3, 1), "");
    EXPECT_EQ(cache.RecNo(), 0);
}

TEST_F(GridEditing, ClickingPastAnUntouchedInsertedRowLandsOnTheClickedRow)
{
    goTo(0, 0);
    // Inserting before row 0 moves the three records to rows 1 to 3, so "A3" is shown at row 3
    // when it is clicked.
    press(Qt::Key_Insert);
    ASSERT_EQ(cell(3, 0), "A3");
    // The click leaves the untouched row 0, which is removed, and every record moves up by one.
    // The clicked row 3 must become row 2: index 3 would lie past the end of the 3 remaining rows.
    click(3, 2);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(cache.RecNo(), 2);
    EXPECT_EQ(stored("item_no"), "A3");
    EXPECT_EQ(currentCell(), std::make_pair(2, 2));
}

// No fill() here, so the grid starts without a row or a current cell to act on.
class GridOnAnEmptyCache : public uitest::GridWindow {
protected:
    void SetUp() override { showWithFocus(); }
};

TEST_F(GridOnAnEmptyCache, DownArrowAppendsTheFirstRowAndInsertInsertsIt)
{
    press(Qt::Key_Down);
    EXPECT_EQ(cache.RecordCount(), 1u);
    EXPECT_EQ(cache.State(), DataSetState::Insert);
    EXPECT_EQ(indicator(0), indicatorText(Indicator::Inserting));
    // One Escape is enough, as nothing was typed and no editor stands between the key and the
    // pending row.
    press(Qt::Key_Escape);
    EXPECT_EQ(model.rowCount(), 0);

    press(Qt::Key_Insert);
    type("A1");
    press(Qt::Key_Return);
    EXPECT_EQ(cache.RecordCount(), 1u);
    EXPECT_EQ(cell(0, 0), "A1");
}

// One answer to the question and what must follow from it: rowsLeft is the record count
// afterwards, currentItem the item_no of the row the cursor is then on.
struct DeleteCase {
    const char* name;
    QMessageBox::StandardButton answer;
    std::size_t rowsLeft;
    const char* currentItem;
};

class GridDeletion : public GridEditing, public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(GridDeletion, CtrlDeleteAsksFirst)
{
    // A middle row is chosen so that a record follows it. After Ok, "A3" moves into the place of
    // "A2" and 2 rows are left; after Cancel, "A2" is still current among 3.
    goTo(1, 0);
    testsupport::MessageBoxCatcher catcher;
    // The answer has to be set before the key press, because the outcome is checked as soon as
    // press() returns.
    catcher.answerWith(GetParam().answer);
    press(Qt::Key_Delete, Qt::ControlModifier);

    ASSERT_EQ(catcher.count(), 1u);
    const testsupport::CaughtMessageBox& box = catcher.last();
    EXPECT_EQ(box.text, "Delete record?");
    EXPECT_EQ(box.title, application.Title());
    EXPECT_EQ(box.icon, QMessageBox::Question);
    EXPECT_EQ(box.standardButtons, QMessageBox::Ok | QMessageBox::Cancel);
    // Cancel as the default means that an Enter pressed without reading the question deletes
    // nothing.
    EXPECT_EQ(box.defaultButton, QMessageBox::Cancel);

    EXPECT_EQ(cache.RecordCount(), GetParam().rowsLeft);
    EXPECT_EQ(model.rowCount(), int(GetParam().rowsLeft));
    EXPECT_EQ(stored("item_no"), GetParam().currentItem);
    EXPECT_EQ(view->currentIndex().row(), cache.RecNo());
}

// The last argument names each case after its answer, as in
// Answers/GridDeletion.CtrlDeleteAsksFirst/Ok. GoogleTest allows only letters, digits and
// underscores in such names, and they must be unique.
INSTANTIATE_TEST_SUITE_P(Answers, GridDeletion,
                         ::testing::Values(DeleteCase{"Ok", QMessageBox::Ok, 2, "A3"},
                                           DeleteCase{"Cancel", QMessageBox::Cancel, 3, "A2"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridEditing, AnEditorThatLosesItsRowsGoesAndTheGridEditsOn)
{
    goTo(1, 2);
    type("typed");
    cache.Delete(); // the row under the editor goes away
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(view->currentIndex().row(), cache.RecNo());

    // Typing again shows that the view has really let go of the lost editor and can open another.
    type("B");
    ASSERT_NE(editor(), nullptr);
    cache.EmptyDataSet(); // as the next load does
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(model.rowCount(), 0);

    // The earlier edits were made in column 2, but "C1" ends up in item_no: after the dataset was
    // emptied, the first new row starts in column 0.
    press(Qt::Key_Down);
    type("C1");
    press(Qt::Key_Return);
    ASSERT_EQ(cache.RecordCount(), 1u);
    EXPECT_EQ(stored("item_no"), "C1");
}

TEST_F(GridEditing, EditingIsOffWhileDisplayUpdatesAreSuspended)
{
    // With updates suspended the rows on screen may no longer be those of the dataset, so typing,
    // Insert and Ctrl+Delete must all have no effect. The model also drops the editable flag until
    // EnableControls().
    cache.DisableControls();
    type("Q");
    press(Qt::Key_Insert);
    press(Qt::Key_Delete, Qt::ControlModifier); // no question either
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(cache.State(), DataSetState::Browse);
    EXPECT_EQ(cache.RecordCount(), 3u);
    EXPECT_FALSE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
    cache.EnableControls();
    EXPECT_TRUE(model.flags(model.index(0, 0)) & Qt::ItemIsEditable);
}

} // namespace

namespace {

using uitest::indicatorText;
using Indicator = ui::DataSetModel::RowIndicator;

class GridRowOperations : public uitest::GridWindow {
protected:
    void SetUp() override
    {
        fill(3);
        showWithFocus();
    }
    // Runs after each test of this fixture, even when an ASSERT has ended the test early, so no
    // test here can pass over an unexpected message box.
    void TearDown() override { EXPECT_EQ(catcher.count(), 0u) << "nothing here is asked or refused"; }

    // As a member it exists before SetUp() and until after TearDown(), so boxes are caught
    // throughout the test.
    testsupport::MessageBoxCatcher catcher;
};

// A second Insert on a new row the user has not filled in keeps that one row.
TEST_F(GridRowOperations, AnotherInsertOnAnUntouchedNewRowKeepsOneNewRow)
{
    press(Qt::Key_Insert);
    // The count stays at 4 and doesn't reach 5. Whether the first new row is kept or replaced by
    // another is left open.
    press(Qt::Key_Insert);
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(cache.State(), ds::DataSetState::Insert);
    EXPECT_EQ(indicator(0), indicatorText(Indicator::Inserting));
}

// Enter in an editor opened and left as it was posts nothing, and asks nothing.
TEST_F(GridRowOperations, EnterInAnUnchangedEditorLeavesTheRowAsItWas)
{
    press(Qt::Key_F2);
    ASSERT_NE(editor(), nullptr);
    // F2 left the dataset in Browse, so there is no edit to post, and Enter must not begin one
    // just to store the same text.
    press(Qt::Key_Return);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(cache.State(), ds::DataSetState::Browse);
    EXPECT_EQ(cache.RecordCount(), 3u);
}

class GridOnNoRows : public uitest::GridWindow {
protected:
    void SetUp() override { showWithFocus(); }
    testsupport::MessageBoxCatcher catcher;
};

TEST_F(GridOnNoRows, CtrlDeleteAsksNothingWithoutARow)
{
    // The grid must look for a current row before it asks, or the user would confirm the deletion
    // of nothing.
    press(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(catcher.count(), 0u);
    EXPECT_EQ(cache.RecordCount(), 0u);
}

} // namespace

namespace {

using uitest::indicatorText;
using Indicator = ui::DataSetModel::RowIndicator;

// Which keys begin, end or leave an edit, and which the grid leaves alone.
class GridKeys : public uitest::GridWindow {
protected:
    void SetUp() override
    {
        fill(3);
        showWithFocus();
    }
};

TEST_F(GridKeys, TheKeypadsEnterPostsARowAsEnterDoes)
{
    press(Qt::Key_Insert);
    ASSERT_EQ(cache.State(), ds::DataSetState::Insert);
    // Enter posts the new row although nothing was typed in it, giving 4 records. Leaving such a
    // row with an arrow key would drop it.
    press(Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(cache.State(), ds::DataSetState::Browse);
    EXPECT_EQ(cache.RecordCount(), 4u);
}

TEST_F(GridKeys, KeysWithAltOrMetaAndKeysWithoutAPrintableTextDoNotType)
{
    // Alt and Meta combinations belong to shortcuts, and Backspace carries no printable character.
    // If one of them opened an editor, it would replace the cell's text.
    for (const auto& [key, modifiers] : {std::pair{Qt::Key_A, Qt::KeyboardModifiers(Qt::AltModifier)},
                                         std::pair{Qt::Key_A, Qt::KeyboardModifiers(Qt::MetaModifier)},
                                         std::pair{Qt::Key_Backspace, Qt::KeyboardModifiers(Qt::NoModifier)}}) {
        press(key, modifiers);
        // The cases share this line, so the key and modifiers are printed to tell which one
        // failed.
        EXPECT_EQ(editor(), nullptr) << key << " " << int(modifiers);
        EXPECT_EQ(cache.State(), ds::DataSetState::Browse);
    }
}

TEST_F(GridKeys, ShiftEscapeLeavesAPendingRowAndARightDoubleClickOpensNoEditor)
{
    press(Qt::Key_Insert);
    // Only the plain Escape cancels: with Shift the row stays pending, and the next press without
    // it removes the row.
    press(Qt::Key_Escape, Qt::ShiftModifier);
    EXPECT_EQ(cache.State(), ds::DataSetState::Insert);
    press(Qt::Key_Escape);
    ASSERT_EQ(cache.State(), ds::DataSetState::Browse);

    // A Qt item view receives the mouse events for its cells on the viewport, so the event is sent
    // there and not to the view.
    QTest::mouseDClick(view->viewport(), Qt::RightButton, Qt::NoModifier, centreOf(0, 0));
    EXPECT_EQ(editor(), nullptr);
}

TEST_F(GridKeys, ShiftTabInTheEditorOfTheFirstCellLeavesForThePreviousControl)
{
    press(Qt::Key_F2);
    ASSERT_NE(editor(), nullptr);
    // Cell (0, 0) has no cell before it, so Shift+Tab leaves the grid, even though the key is
    // pressed in the editor and not in the view.
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), before->widget());
}

TEST_F(GridKeys, ShiftInsertInTheEditorIsNoNewRow)
{
    press(Qt::Key_F2);
    ASSERT_NE(editor(), nullptr);
    // Qt's line edits use Shift+Insert for pasting on some platforms, so the grid must leave it to
    // the editor. A paste may begin an edit, which is why only the Insert state is ruled out
    // below.
    press(Qt::Key_Insert, Qt::ShiftModifier);
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_NE(cache.State(), ds::DataSetState::Insert);
}

// A value the field refuses keeps the user in its editor: Insert adds no row then.
TEST_F(GridKeys, InsertAfterARefusedValueAddsNoRowAndLeavesTheFocusInTheEditor)
{
    testsupport::MessageBoxCatcher catcher;
    goTo(0, 1);
    type("12x");
    // The text in the editor has to be stored before a row can be added. That fails with one
    // message, and the insertion is abandoned with the count still at 3.
    press(Qt::Key_Insert);
    reactivateWindow();
    EXPECT_EQ(catcher.count(), 1u);
    EXPECT_EQ(model.rowCount(), 3);
    ASSERT_NE(editor(), nullptr);
    EXPECT_EQ(focused(), editor());
}

// What was typed in one editor does not count for the next, opened and left unchanged.
TEST_F(GridKeys, AnEditorOpenedAfterATypedOneStoresNothingUnchanged)
{
    type("N1");
    press(Qt::Key_Return);
    ASSERT_EQ(stored("item_no"), "N1");
    cache.Edit();
    // The field is made null through the dataset, not the grid. If the grid still took the
    // editor's text as typed from the first edit, Enter would store an empty text and the field
    // would no longer be null.
    cache.FieldByName("item_name").Clear();
    cache.Post();
    goTo(0, 2);
    press(Qt::Key_F2);
    ASSERT_NE(editor(), nullptr);
    press(Qt::Key_Return);
    EXPECT_TRUE(cache.FieldByName("item_name").IsNull());
    EXPECT_EQ(cache.State(), ds::DataSetState::Browse);
}

// While the input method still composes, its text is not typed yet.
TEST_F(GridKeys, TextAnInputMethodStillComposesStartsNoEdit)
{
    goTo(1, 2);
    QInputMethodEvent composing(QString::fromUtf8("jie"), {});
    // The event carries a committed character and, at the same time, the preedit text "jie" still
    // being composed. Opening an editor now would take the focus in the middle of the composition,
    // so the commit alone must not start one.
    composing.setCommitString(QString::fromUtf8("結"));
    QApplication::sendEvent(view, &composing);
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(cache.State(), ds::DataSetState::Browse);
}

} // namespace
