// The grid's helpers: clipboard text of a selection, rows a fitted column is measured on.
#include "support/CaseName.h"

#include "ui/CellCopy.h"
#include "ui/RowSample.h"

#include <QItemSelection>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <vector>

namespace {

// A 3 by 3 model whose texts hold the characters that also separate cells and rows in copied text:
// a tab in "b\tc", a newline in "e\nf" and a trailing "\r\n" in the last cell.
class CellCopy : public ::testing::Test {
protected:
    CellCopy() : model(3, 3)
    {
        const char* texts[3][3] = {{"a", "b\tc", "d"}, {"e\nf", "", "g"}, {"h", "i", "j\r\n"}};
        // The empty text at row 1, column 1 gets no item at all, so the model also covers a cell
        // that has no data.
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                if (*texts[row][column])
                    model.setItem(row, column, new QStandardItem(QString::fromUtf8(texts[row][column])));
    }
    QItemSelection range(int top, int left, int bottom, int right)
    {
        return QItemSelection(model.index(top, left), model.index(bottom, right));
    }

    QStandardItemModel model;
};

TEST_F(CellCopy, RowsByNewlinesCellsByTabsInnerBreaksAsBlanks)
{
    // The inner tab and newline each become a blank, and the cell without an item still gets its
    // tab, which is why the second row ends in one. No newline follows the last row.
    EXPECT_EQ(ui::cellsAsText(model, range(0, 0, 1, 1)), "a\tb c\ne f\t");
    // Each break character becomes its own blank, so "\r\n" gives two.
    EXPECT_EQ(ui::cellsAsText(model, range(2, 2, 2, 2)), "j  ");
}

TEST_F(CellCopy, CellsBetweenSelectedRangesAreEmpty)
{
    QItemSelection cells = range(0, 0, 0, 0);
    // Two single cells in opposite corners span the whole 3 by 3 block. The seven cells between
    // them come out empty although most hold text, so the copied cells keep their columns.
    cells.merge(range(2, 2, 2, 2), QItemSelectionModel::Select);
    EXPECT_EQ(ui::cellsAsText(model, cells), "a\t\t\n\t\t\n\t\tj  ");
    EXPECT_EQ(ui::cellsAsText(model, QItemSelection()), "");
}

// One call of rowsToMeasure and the rows expected from it, ascending and without repeats; -1
// stands for no visible row.
struct SampleCase {
    int firstVisible, lastVisible, rowCount, spread;
    std::vector<int> rows;
};

class RowSample : public ::testing::TestWithParam<SampleCase> {};

TEST_P(RowSample, VisibleRowsAndAnEvenSpread)
{
    const SampleCase& c = GetParam();
    EXPECT_EQ(ui::rowsToMeasure(c.firstVisible, c.lastVisible, c.rowCount, c.spread), c.rows);
}

// With 101 rows a spread of 5 gives 0, 25, 50, 75 and 100, merged with the visible 2 to 4. A
// spread of 1 leaves row 0, and visible rows 5 to 9 of 7 are cut to 5 and 6.
INSTANTIATE_TEST_SUITE_P(Cases, RowSample,
                         ::testing::Values(SampleCase{-1, -1, 0, 200, {}},
                                           SampleCase{0, 2, 3, 200, {0, 1, 2}},
                                           SampleCase{2, 4, 101, 5, {0, 2, 3, 4, 25, 50, 75, 100}},
                                           SampleCase{-1, -1, 7, 1, {0}},
                                           SampleCase{5, 9, 7, 0, {5, 6}}),
                         [](const auto& info) {
                             const SampleCase& c = info.param;
                             return testsupport::caseName(info.index, "rows " + std::to_string(c.firstVisible) + " to "
                                                                          + std::to_string(c.lastVisible) + " of "
                                                                          + std::to_string(c.rowCount) + " spread "
                                                                          + std::to_string(c.spread));
                         });

TEST(RowSampleBound, StaysSmallOnAMillionRows)
{
    const std::vector<int> rows = ui::rowsToMeasure(500000, 500020, 1000000, 200);
    // 21 visible rows plus a spread of 200 make 221 at most; a row in both groups counts once.
    EXPECT_LE(rows.size(), 221u);
    EXPECT_EQ(rows.front(), 0);
    EXPECT_EQ(rows.back(), 999999);
}

} // namespace
