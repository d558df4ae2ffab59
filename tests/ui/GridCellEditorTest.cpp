// The grid's cell editor on its own: where it opens, and what becomes of its text.
#include "GridFixture.h"

#include "support/MessageBoxCatcher.h"

#include "ui/GridCellEditor.h"

namespace {

using ds::DataSetState;

class CellEditor : public uitest::GridWindow {
protected:
    void SetUp() override
    {
        fill(3);
        // The second row's name is null.
        cache.MoveTo(1);
        cache.Edit();
        cache.FieldByName("item_name").Clear();
        cache.Post();
        cache.First();
        showWithFocus();
    }
    void TearDown() override { EXPECT_EQ(catcher.count(), 0u) << "nothing here is refused"; }

    ui::GridCellEditor& editing = view->cellEditing();
    testsupport::MessageBoxCatcher catcher; // a report would otherwise wait for a click
};

TEST_F(CellEditor, OpensOnlyOnTheDataSetsCurrentRowWithTheCellsText)
{
    editing.open(model.index(2, 0), std::nullopt);
    EXPECT_EQ(editing.editor(), nullptr);
    EXPECT_FALSE(editing.cell().isValid());

    editing.open(model.index(0, 2), std::nullopt);
    ASSERT_NE(editing.editor(), nullptr);
    EXPECT_EQ(editing.editor()->text(), "name 1");
    EXPECT_EQ(editing.cell(), model.index(0, 2));
    EXPECT_EQ(cache.State(), DataSetState::Browse) << "nothing is changed by opening";
}

TEST_F(CellEditor, AlignsItsTextAsTheCellDoes)
{
    editing.open(model.index(0, 1), std::nullopt);
    ASSERT_NE(editing.editor(), nullptr);
    EXPECT_EQ(editing.editor()->alignment(), Qt::AlignRight | Qt::AlignVCenter);
    editing.close();
    editing.open(model.index(0, 2), std::nullopt);
    ASSERT_NE(editing.editor(), nullptr);
    EXPECT_EQ(editing.editor()->alignment(), Qt::AlignLeft | Qt::AlignVCenter);
}

// Looking at a cell is no change: storing its unchanged text would turn a null into an
// empty text and leave the row to be posted.
TEST_F(CellEditor, ACellOpenedAndLeftUnchangedKeepsItsValueAndANullStaysNull)
{
    cache.MoveTo(1);
    editing.open(model.index(1, 2), std::nullopt);
    ASSERT_NE(editing.editor(), nullptr);
    EXPECT_EQ(editing.editor()->text(), "");

    EXPECT_TRUE(editing.store());
    EXPECT_EQ(editing.editor(), nullptr);
    EXPECT_EQ(cache.State(), DataSetState::Browse);
    EXPECT_TRUE(cache.FieldByName("item_name").IsNull());
}

TEST_F(CellEditor, TypedTextBeginsTheEditAtOnceAndIsStoredWithoutPosting)
{
    editing.open(model.index(0, 1), QString("7"));
    ASSERT_NE(editing.editor(), nullptr);
    EXPECT_EQ(editing.editor()->text(), "7");
    EXPECT_EQ(cache.State(), DataSetState::Edit);

    EXPECT_TRUE(editing.store());
    EXPECT_EQ(editing.editor(), nullptr);
    EXPECT_EQ(stored("qty"), "7");
    EXPECT_EQ(cache.State(), DataSetState::Edit) << "posting is the grid's, on Enter or another row";
}

TEST_F(CellEditor, ClosingDropsTheText)
{
    editing.open(model.index(0, 0), QString("lost"));
    editing.close();
    EXPECT_EQ(editing.editor(), nullptr);
    EXPECT_TRUE(editing.store());
    EXPECT_EQ(stored("item_no"), "A1");
}

} // namespace
