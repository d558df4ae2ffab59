// Moving in the grid with keys and mouse, the dataset's cursor in step, and
// the grid following the dataset.
#include "GridFixture.h"

#include "ui/CellCopy.h"

#include <QClipboard>
#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTableView>

namespace {

using ds::DataSetState;

// A hundred rows, more than the window shows, so that paging and jumps have room. Row n holds item
// "A" followed by n + 1: row 3 is "A4".
class GridMoves : public uitest::GridWindow {
protected:
    void SetUp() override
    {
        fill(100);
        showWithFocus();
    }
    int lastColumn() const { return model.columnCount() - 1; }
};

TEST_F(GridMoves, TabRunsAlongTheRowsAndBack)
{
    goTo(0, 1);
    press(Qt::Key_Tab);
    EXPECT_EQ(currentCell(), std::make_pair(0, 2));
    // Column 2 is the last of three, so Tab goes on to column 0 of the next row and takes the
    // dataset's cursor along.
    press(Qt::Key_Tab);
    EXPECT_EQ(currentCell(), std::make_pair(1, 0));
    EXPECT_EQ(cache.RecNo(), 1);
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(currentCell(), std::make_pair(0, 2));
    EXPECT_EQ(cache.RecNo(), 0);
    // Qt usually turns Shift+Tab from a real keyboard into Key_Backtab, while the press above
    // sends Key_Tab with Shift. Both forms must move back.
    press(Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(currentCell(), std::make_pair(0, 1));
    EXPECT_EQ(focused(), view);
}

TEST_F(GridMoves, TabPastTheLastCellMovesToTheNextControl)
{
    press(Qt::Key_End, Qt::ControlModifier);
    ASSERT_EQ(currentCell(), std::make_pair(99, lastColumn()));
    type("last"); // from the editor, too: the text is stored first
    press(Qt::Key_Tab);
    EXPECT_EQ(focused(), after->widget());
    EXPECT_EQ(editor(), nullptr);
    EXPECT_EQ(cell(99, lastColumn()), "last");
    EXPECT_EQ(cache.RecNo(), 99);

    // The Tab above moved the focus away, so it is given back before the other end is tried: from
    // cell (0, 0), Shift+Tab must reach the control before the grid.
    view->setFocus(Qt::TabFocusReason);
    press(Qt::Key_Home, Qt::ControlModifier);
    press(Qt::Key_Tab, Qt::ShiftModifier);
    EXPECT_EQ(focused(), before->widget());
}

struct MoveCase {
    const char* name;
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    int row; // -1: any row further in the key's direction
    // A negative value stands for the last column, which is known only once the model exists.
    int column;
};

class GridKeyMoves : public GridMoves, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(GridKeyMoves, MoveTheCurrentCellAndTheCursor)
{
    const MoveCase& move = GetParam();
    // Row 5, column 1 has neighbours on every side, so each key has somewhere to go.
    goTo(5, 1);
    press(move.key, move.modifiers);
    const int column = move.column < 0 ? lastColumn() : move.column;
    if (move.row >= 0) {
        EXPECT_EQ(currentCell(), std::make_pair(move.row, column));
    } else {
        // How far a page reaches depends on the window's height, so only a lower bound is checked:
        // past row 6, which a plain Down would reach.
        EXPECT_GT(currentCell().first, 6);
        EXPECT_EQ(currentCell().second, column);
    }
    // The view, the model and the dataset each report a current row, and after any move the three
    // must agree.
    EXPECT_EQ(cache.RecNo(), view->currentIndex().row());
    EXPECT_EQ(model.currentRow(), cache.RecNo());
    EXPECT_EQ(cache.State(), DataSetState::Browse);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, GridKeyMoves,
    ::testing::Values(MoveCase{"Down", Qt::Key_Down, Qt::NoModifier, 6, 1},
                      MoveCase{"Up", Qt::Key_Up, Qt::NoModifier, 4, 1},
                      MoveCase{"Right", Qt::Key_Right, Qt::NoModifier, 5, 2},
                      MoveCase{"Left", Qt::Key_Left, Qt::NoModifier, 5, 0},
                      MoveCase{"Home", Qt::Key_Home, Qt::NoModifier, 5, 0},
                      MoveCase{"End", Qt::Key_End, Qt::NoModifier, 5, -1},
                      MoveCase{"CtrlHome", Qt::Key_Home, Qt::ControlModifier, 0, 0},
                      MoveCase{"CtrlEnd", Qt::Key_End, Qt::ControlModifier, 99, -1},
                      MoveCase{"PageDown", Qt::Key_PageDown, Qt::NoModifier, -1, 1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridMoves, ClickSelectsTheCellAndMovesTheCursor)
{
    click(3, 2);
    EXPECT_EQ(currentCell(), std::make_pair(3, 2));
    EXPECT_EQ(cache.RecNo(), 3);
    EXPECT_EQ(stored("item_no"), "A4");
    EXPECT_EQ(model.currentRow(), 3);
}

TEST_F(GridMoves, CtrlCCopiesTheSelectedCells)
{
    click(1, 0);
    // Shift extends the selection from (1, 0) to (2, 1), a block of two rows by two columns. The
    // copy puts a tab between cells and a line break between rows, with none after the last.
    click(2, 1, Qt::ShiftModifier);
    press(Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "A2\t2\nA3\t3");
}

TEST_F(GridMoves, TheCurrentRowFollowsTheCursorAfterASuspendedLoad)
{
    goTo(4, 1);
    // From here to EnableControls() the grid is told nothing: it still counts 100 rows although
    // the dataset has been emptied and refilled with 7.
    cache.DisableControls();
    cache.EmptyDataSet();
    for (const char* itemNo : {"B1", "B2", "B3", "B4", "B5", "B6", "B7"}) {
        cache.Append();
        cache.FieldByName("item_no").SetAsString(itemNo);
        cache.Post();
    }
    cache.MoveTo(5);
    EXPECT_EQ(model.rowCount(), 100);
    cache.EnableControls();

    ASSERT_EQ(model.rowCount(), 7);
    EXPECT_EQ(view->currentIndex().row(), 5);
    EXPECT_EQ(indicator(5), uitest::indicatorText(ui::DataSetModel::RowIndicator::Current));
    // Moving on from row 5 to 6, the last of the seven, shows that the view starts from the
    // dataset's new cursor and not from row 4, where it stood before the load.
    press(Qt::Key_Down);
    EXPECT_EQ(cache.RecNo(), 6);
    EXPECT_EQ(stored("item_no"), "B7");
}

TEST_F(GridMoves, TitleDividersDragAndFitTheColumn)
{
    QHeaderView* titles = view->horizontalHeader();
    const int y = titles->height() / 2;
    auto divider = [titles](int column) {
        // The last pixel that still belongs to the column. Qt's header treats a press this near
        // the edge as a grip for resizing, not as a click on the title.
        return titles->sectionViewportPosition(column) + titles->sectionSize(column) - 1;
    };

    const int width = titles->sectionSize(0);
    QTest::mousePress(titles->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(divider(0), y));
    QTest::mouseMove(titles->viewport(), QPoint(divider(0) + 40, y));
    QTest::mouseRelease(titles->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(divider(0) + 40, y));
    EXPECT_EQ(titles->sectionSize(0), width + 40);

    // The fit measures a sample that reaches the last row, far out of sight.
    const QString longValue = QString(50, u'W');
    cache.Last();
    cache.Edit();
    cache.FieldByName("item_name").SetAsString(longValue.toStdString());
    cache.Post();
    cache.First();
    // A double click on the divider fits the column. The long value is in row 99 while the view is
    // back at the top, so measuring only the visible rows would miss it.
    QTest::mouseDClick(titles->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(divider(2), y));
    EXPECT_GE(titles->sectionSize(2), view->fontMetrics().horizontalAdvance(longValue));
    EXPECT_EQ(titles->sectionSize(2), view->sizeHintForColumn(2));
}

TEST_F(GridMoves, ChineseTextIsDrawnWithACjkFontAndLongValuesElided)
{
    EXPECT_EQ(view->textElideMode(), Qt::ElideRight);
    EXPECT_FALSE(view->wordWrap());

    QTextLayout layout(QString::fromUtf8("結束 item-01"), view->font());
    // The layout has no glyph runs until a line has been laid out, and the loop below would then
    // check nothing.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    bool cjkFound = false;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        for (quint32 glyph : run.glyphIndexes())
            EXPECT_NE(glyph, 0u) << run.rawFont().familyName().toStdString(); // 0: the missing glyph
        // One run from a CJK font is enough, since the Latin part of the text may be drawn with
        // another font.
        cjkFound = cjkFound || run.rawFont().familyName().contains("CJK");
    }
    EXPECT_TRUE(cjkFound);
}

} // namespace

namespace {

// Every visible row is measured, not only the sample spread over the dataset.
class ColumnFitOverManyRows : public uitest::GridWindow {
protected:
    void SetUp() override
    {
        fill(1000);
        showWithFocus();
    }
};

TEST_F(ColumnFitOverManyRows, HoldsTheWidestVisibleValue)
{
    const QString longValue = QString(40, u'W');
    cache.MoveTo(2); // in sight, and between the rows of the spread sample
    cache.Edit();
    cache.FieldByName("item_name").SetAsString(longValue.toStdString());
    cache.Post();
    cache.First();
    // These two checks make sure that row 2 is in sight: the first visible row is 1 at most and
    // the last is 3 at least. Otherwise a column fitted without it would say nothing about visible
    // rows.
    ASSERT_LE(view->verticalHeader()->logicalIndexAt(0), 1);
    ASSERT_GE(view->verticalHeader()->logicalIndexAt(view->viewport()->height() - 1), 3);
    EXPECT_GE(view->sizeHintForColumn(2), view->fontMetrics().horizontalAdvance(longValue));
}

} // namespace
