/*
 * Checks how the grid's model and view mirror a dataset: columns from its fields, rows and
 * indicators from its records and cursor, and sizes from the texts. The tests mostly change the
 * dataset and then read the model, without a shown window; a change travels from the dataset
 * through the data source to the model and on to the view. The dataset starts closed, so a test
 * has to open it with CreateDataSet() or SetData() before rows can be added. Most tests run with
 * Qt's model tester attached, which checks the signals behind each change as well as the result.
 */
#include "Joined.h"
#include "TestApplication.h"

#include "ui/DBGrid.h"
#include "ui/DBGridView.h"
#include "ui/DataSetModel.h"
#include "ui/Form.h"
#include "ui/GridColumnFit.h"

#include "dataset/ClientDataSet.h"
#include "dataset/DataPacket.h"
#include "dataset/DataSource.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using ds::FieldType;

// Taken from the model's own function, so the tests compare states and don't depend on the text
// chosen to show them.
const QString kCurrent = ui::DataSetModel::indicatorText(ui::DataSetModel::RowIndicator::Current);
const QString kInserting = ui::DataSetModel::indicatorText(ui::DataSetModel::RowIndicator::Inserting);
const QString kEditing = ui::DataSetModel::indicatorText(ui::DataSetModel::RowIndicator::Editing);

// Connects a dataset, a data source and a grid on one form. The fields are defined but the dataset
// isn't opened, so each test decides whether the grid is attached before or after that.
class Grid : public ::testing::Test {
protected:
    Grid()
    {
        cache.FieldDefs() = {{"item_no", FieldType::WideString, 0, 0, core::kCodePageUtf8},
                             {"item_7", FieldType::String, 50, 0, core::kCodePageBig5},
                             {"qty", FieldType::Integer, 0, 0, 0}};
        source.SetDataSet(&cache);
        grid->SetDataSource(&source);
    }

    QString cell(int row, int column) const { return model.data(model.index(row, column)).toString(); }
    QString title(int column) const { return model.headerData(column, Qt::Horizontal).toString(); }
    QString indicator(int row) const { return model.headerData(row, Qt::Vertical).toString(); }

    // Adds one posted record and leaves the cursor on it. Without a qty the field is never set and
    // stays null, which is not the same as 0.
    void append(const char* itemNo, std::optional<std::int64_t> qty = std::nullopt)
    {
        cache.Append();
        cache.FieldByName("item_no").SetAsString(itemNo);
        if (qty)
            cache.FieldByName("qty").SetValue(core::Variant::integer(*qty));
        cache.Post();
    }

    // Members are initialised in the order they are declared, and this order matters: Qt needs the
    // application before any widget, the grid needs the form, and the model reference needs the
    // grid.
    ui::TApplication& application = uitest::application();
    ui::TForm form;
    // The dataset and the source are created on the heap with the form passed to them, and the
    // fixture doesn't delete them. The references only spare the tests the pointer syntax.
    ds::TClientDataSet& cache = *new ds::TClientDataSet(&form);
    ds::TDataSource& source = *new ds::TDataSource(&form);
    ui::TDBGrid* grid = new ui::TDBGrid(form);
    ui::DataSetModel& model = *grid->model();
};

// Every change the grid follows must keep to Qt's model rules.
class CheckedGrid : public Grid {
protected:
    // Fatal mode ends the whole test program at the first broken rule, for example a row count
    // that changes without the matching signals. As a member of the derived class it is built
    // after the grid is connected and destroyed before the model.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

TEST_F(CheckedGrid, ClosedDataSetShowsNothing)
{
    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_EQ(model.rowCount(), 0);

    cache.CreateDataSet();
    append("A1");
    ASSERT_EQ(model.columnCount(), 3);
    // Closing must remove the columns as well as the rows, since a closed dataset has no fields to
    // show. The header is checked too, because it keeps its own count.
    cache.Close();
    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(grid->view()->horizontalHeader()->count(), 0);
}

TEST_F(CheckedGrid, OneColumnPerFieldInFieldOrderTitledWithItsName)
{
    cache.CreateDataSet();
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(title(0), "item_no");
    EXPECT_EQ(title(1), "item_7");
    EXPECT_EQ(title(2), "qty");
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(grid->view()->horizontalHeader()->count(), 3);
}

TEST_F(CheckedGrid, ShowsAnOpenDataSetWhenAttached)
{
    // The dataset is opened and filled while the grid is detached, so the grid hears of none of
    // it. Attaching must then read the current state, including the cursor, which the last append
    // left on row 1.
    grid->SetDataSource(nullptr);
    cache.CreateDataSet();
    append("A1");
    append("A2");
    EXPECT_EQ(model.columnCount(), 0);

    grid->SetDataSource(&source);
    EXPECT_EQ(grid->DataSource(), &source);
    ASSERT_EQ(model.columnCount(), 3);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(indicator(1), kCurrent);
    EXPECT_EQ(grid->view()->currentIndex().row(), 1);
}

TEST_F(CheckedGrid, ColumnsFollowANewPacket)
{
    cache.CreateDataSet();
    ds::PacketWriter writer({{"b", FieldType::WideString, 0, 0, core::kCodePageUtf8},
                             {"a", FieldType::WideString, 0, 0, core::kCodePageUtf8}});
    // Values are written in the order of the fields, and endRow() closes the record: "x" goes to
    // "b", and "a" is null.
    writer.addText("x");
    writer.addNull();
    writer.endRow();
    cache.SetData(writer.finish());

    // The packet brings its own fields, so the three defined columns give way to two. Having "b"
    // before "a" shows that the packet's order is kept and the names aren't sorted.
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(title(0), "b");
    EXPECT_EQ(title(1), "a");
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(cell(0, 0), "x");
}

TEST_F(CheckedGrid, CellsShowTheirTextAndNullAsEmpty)
{
    cache.CreateDataSet();
    cache.Append();
    cache.FieldByName("item_no").SetAsString("結束-01");
    // This field holds Big5 bytes, while item_no above is UTF-8. The cell must convert from the
    // field's code page and show the same kind of Unicode text.
    cache.FieldByName("item_7").SetValue(core::Variant::ansi("\xB5\xB2\xA7\xF4", core::kCodePageBig5));
    cache.Post();
    append("A2", 42);

    EXPECT_EQ(cell(0, 0), QString::fromUtf8("結束-01"));
    EXPECT_EQ(cell(0, 1), QString::fromUtf8("結束"));
    // The qty of the first record was never set. Null must show as nothing and not as "0".
    EXPECT_EQ(cell(0, 2), "");
    EXPECT_EQ(cell(1, 1), "");
    EXPECT_EQ(cell(1, 2), "42");
    EXPECT_TRUE(model.data(model.index(1, 2), Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
}

// Numbers stand right in their cells, every other kind of value left, all
// centred in the line's height, as the titles are; the row indicator stands in the middle.
TEST_F(CheckedGrid, EachFieldKindHasItsAlignment)
{
    struct KindCase {
        FieldType type;
        Qt::Alignment alignment;
    };
    const KindCase kinds[] = {
        {FieldType::WideString, Qt::AlignLeft | Qt::AlignVCenter}, {FieldType::String, Qt::AlignLeft | Qt::AlignVCenter},
        {FieldType::Integer, Qt::AlignRight | Qt::AlignVCenter},   {FieldType::Float, Qt::AlignRight | Qt::AlignVCenter},
        {FieldType::Boolean, Qt::AlignLeft | Qt::AlignVCenter},    {FieldType::DateTime, Qt::AlignLeft | Qt::AlignVCenter},
        {FieldType::Blob, Qt::AlignLeft | Qt::AlignVCenter},
    };
    std::vector<ds::FieldDesc> defs;
    // The name is formed before the entry is added, so the fields are called f0, f1 and so on,
    // with no duplicates.
    for (const KindCase& kind : kinds)
        defs.push_back({testsupport::joined({"f", std::to_string(defs.size())}), kind.type, 10, 0, core::kCodePageUtf8});
    cache.FieldDefs() = defs;
    cache.CreateDataSet();
    // One record is needed to have a valid cell in each column. All its values are null, so the
    // alignment has to come from the field's type and not from a value.
    cache.Append();
    cache.Post();
    ASSERT_EQ(model.columnCount(), int(std::size(kinds)));
    for (int column = 0; column < model.columnCount(); ++column) {
        SCOPED_TRACE(std::string(ds::fieldTypeName(kinds[column].type)));
        EXPECT_EQ(model.data(model.index(0, column), Qt::TextAlignmentRole).value<Qt::Alignment>(),
                  kinds[column].alignment);
    }
    EXPECT_EQ(model.headerData(0, Qt::Vertical, Qt::TextAlignmentRole).value<Qt::Alignment>(),
              Qt::Alignment(Qt::AlignCenter));
    EXPECT_EQ(grid->view()->horizontalHeader()->defaultAlignment(), Qt::AlignLeft | Qt::AlignVCenter);
}

TEST_F(CheckedGrid, RowsFollowAppendPostAndDelete)
{
    cache.CreateDataSet();
    // The spies are attached after CreateDataSet(), so that what opening the dataset signals isn't
    // counted.
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    cache.Append();
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(indicator(0), kInserting);
    cache.FieldByName("item_no").SetAsString("A1");
    EXPECT_EQ(cell(0, 0), "A1"); // the pending value
    cache.Post();
    EXPECT_EQ(indicator(0), kCurrent);
    append("A2");

    // Two appends give two insertions: the row is inserted by Append(), and Post() only changes
    // it. The number of dataChanged signals isn't fixed, so only a minimum is required.
    EXPECT_EQ(inserted.count(), 2);
    EXPECT_GE(changed.count(), 2);
    ASSERT_EQ(model.rowCount(), 2);
    EXPECT_EQ(cell(1, 0), "A2");
    EXPECT_EQ(indicator(0), "");
    EXPECT_EQ(indicator(1), kCurrent);
    EXPECT_EQ(grid->view()->currentIndex().row(), 1);

    cache.First();
    EXPECT_EQ(indicator(0), kCurrent);
    EXPECT_EQ(indicator(1), "");
    EXPECT_EQ(grid->view()->currentIndex().row(), 0);
    cache.Edit();
    EXPECT_EQ(indicator(0), kEditing);
    // Returns the dataset to Browse, so that the Delete() below acts on a plain current record and
    // not on one being edited.
    cache.Cancel();

    cache.Delete();
    // "A1" is removed by a single signal, and "A2" moves up to row 0 and becomes current.
    EXPECT_EQ(removed.count(), 1);
    ASSERT_EQ(model.rowCount(), 1);
    EXPECT_EQ(cell(0, 0), "A2");
    EXPECT_EQ(indicator(0), kCurrent);
}

TEST_F(CheckedGrid, SuspendedDisplayUpdatesKeepTheGridAsItWasUntilTheLastResume)
{
    cache.CreateDataSet();
    append("A1");
    QSignalSpy resets(&model, &QAbstractItemModel::modelReset);

    cache.DisableControls();
    // Suspensions are counted: after two calls, the first EnableControls() must change nothing and
    // only the second brings the grid up to date.
    cache.DisableControls();
    cache.Delete();
    for (const char* itemNo : {"B1", "B2", "B3"})
        append(itemNo);
    // The dataset holds three records by now, but the model must keep reporting the one row it
    // had, or the view would see a change without a signal.
    EXPECT_EQ(model.rowCount(), 1);
    cache.EnableControls();
    EXPECT_EQ(model.rowCount(), 1);
    EXPECT_EQ(resets.count(), 0);

    cache.EnableControls();
    // However many changes were made meanwhile, the grid catches up with one reset instead of
    // replaying each of them.
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(cell(0, 0), "B1");
    EXPECT_EQ(cell(2, 0), "B3");
    EXPECT_EQ(indicator(2), kCurrent);
}

// Based on Grid and not on CheckedGrid, so the model tester doesn't run over a million rows.
TEST_F(Grid, AMillionRowsAreReadWhereTheViewLooks)
{
    constexpr int kRows = 1000000;
    ds::PacketWriter writer({{"item_no", FieldType::WideString, 12, 0, core::kCodePageUtf8},
                             {"qty", FieldType::Integer, 0, 0, 0}});
    for (int i = 0; i < kRows; ++i) {
        writer.addText("item " + std::to_string(i));
        writer.addInteger(i);
        writer.endRow();
    }
    // The rows arrive in one packet, so the grid takes them over at once instead of following a
    // million single appends.
    cache.SetData(writer.finish());

    ASSERT_EQ(model.rowCount(), kRows);
    ASSERT_EQ(model.columnCount(), 2);
    QTableView* view = grid->view();
    EXPECT_EQ(view->verticalHeader()->count(), kRows);
    EXPECT_EQ(cell(kRows - 1, 0), "item 999999");
    EXPECT_EQ(cell(kRows - 1, 1), "999999");

    // The model holds no values: a change it has not been told of shows at once.
    cache.DisableControls();
    // Updates are suspended here, so no signal reaches the model. Reading "changed" below is
    // possible only if the cell is fetched from the dataset at that moment.
    cache.MoveTo(750000);
    cache.Edit();
    cache.FieldByName("item_no").SetAsString("changed");
    cache.Post();
    EXPECT_EQ(cell(750000, 0), "changed");
    cache.EnableControls();
    EXPECT_EQ(model.rowCount(), kRows);
    EXPECT_EQ(indicator(750000), kCurrent);
    EXPECT_EQ(view->currentIndex().row(), 750000);

    // Painting, jumping to the end and fitting a column read only a few rows.
    ASSERT_TRUE(uitest::showAndWait(form.widget()->window()));
    // repaint() paints at once, while update() would only queue it, so the painting really happens
    // within the test. It runs at the current row and again after the jump to the last row.
    view->viewport()->repaint();
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(cache.RecNo(), kRows - 1);
    view->viewport()->repaint();
    view->resizeColumnToContents(0);
    EXPECT_GE(view->columnWidth(0), view->fontMetrics().horizontalAdvance("item 999999"));
}

TEST_F(CheckedGrid, UserMovingToAnotherLineMovesTheCursor)
{
    cache.CreateDataSet();
    for (const char* itemNo : {"A1", "A2", "A3"})
        append(itemNo);
    QItemSelectionModel* selection = grid->view()->selectionModel();

    // Setting the current index in the view stands for the user's move. The cursor, left on row 2
    // by the last append, has to follow it to row 0.
    selection->setCurrentIndex(model.index(0, 1), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(cache.RecNo(), 0);
    EXPECT_EQ(indicator(0), kCurrent);

    cache.DisableControls(); // the lines shown are not the dataset's meanwhile
    selection->setCurrentIndex(model.index(2, 1), QItemSelectionModel::ClearAndSelect);
    // The view's current index may move, but the cursor stays at 0: a row number on screen can't
    // be applied to a dataset that may have changed behind it.
    EXPECT_EQ(cache.RecNo(), 0);
    cache.EnableControls();
}

TEST_F(CheckedGrid, LosingTheDataSourceEmptiesTheGrid)
{
    cache.CreateDataSet();
    append("A1");
    // The source goes away while the grid and the form still exist. The grid has to notice this
    // and forget the pointer, or the next call would use a destroyed object.
    delete &source;
    EXPECT_EQ(grid->DataSource(), nullptr);
    EXPECT_EQ(model.columnCount(), 0);
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace

namespace {

// Rows are a line of the grid's font high, with a margin, and no lower; each title's
// column is as wide as its title needs, the default width at least; a fitted column
// holds its widest value and the grid's line.
TEST_F(CheckedGrid, RowsAndColumnsAreSizedToTheirTextsAndTitles)
{
    const QHeaderView* lines = grid->view()->verticalHeader();
    // The margin is 4 pixels in all: a font 15 pixels high gives rows of 19. The same figure is
    // the minimum, so a row can't be made too low for its text.
    const int lineHeight = QFontMetrics(grid->view()->font()).height() + 4;
    EXPECT_EQ(lines->defaultSectionSize(), lineHeight);
    EXPECT_EQ(lines->minimumSectionSize(), lineHeight);

    cache.FieldDefs() = {{"n", FieldType::WideString, 0, 0, core::kCodePageUtf8},
                         {"a title far longer than a column's default width", FieldType::WideString, 0, 0,
                          core::kCodePageUtf8}};
    cache.CreateDataSet();
    cache.Append();
    cache.FieldByName("n").SetAsString("a value of some length");
    cache.Post();
    const QHeaderView* titles = grid->view()->horizontalHeader();
    // The short title "n" needs less than the default width, so the default applies. The long one
    // needs more, and its column takes exactly the width the header asks for.
    EXPECT_EQ(titles->sectionSize(0), ui::kDefaultColumnWidth);
    EXPECT_GT(titles->sectionSize(1), ui::kDefaultColumnWidth);
    EXPECT_EQ(titles->sectionSize(1), titles->sectionSizeHint(1));

    // QTableView declares sizeHintForColumn() as protected, so it is called through the grid's own
    // view class. The cast relies on view() returning an object of that class.
    ui::DBGridView& view = static_cast<ui::DBGridView&>(*grid->view());
    view.setShowGrid(true);
    // The grid line takes one pixel of the column. It must be part of the fitted width while lines
    // are shown and not otherwise, hence the difference of exactly 1.
    const int withLines = view.sizeHintForColumn(0);
    view.setShowGrid(false);
    EXPECT_EQ(withLines, view.sizeHintForColumn(0) + 1);
    EXPECT_GT(view.sizeHintForColumn(0), view.fontMetrics().horizontalAdvance("a value of some"));
    // Only columns 0 and 1 exist, so 2 is the first invalid index, and the answer must be -1 and
    // not a width.
    EXPECT_EQ(view.sizeHintForColumn(2), -1) << "a column past the last";
}

} // namespace
