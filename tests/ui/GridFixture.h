#pragma once
// A shown window with a data grid over a small item cache, and the user's
// keys and clicks sent to the widgets that get them.
#include "Joined.h"
#include "TestApplication.h"

#include "ui/DBGrid.h"
#include "ui/DBGridView.h"
#include "ui/DataSetModel.h"
#include "ui/Edit.h"
#include "ui/Form.h"

#include "dataset/ClientDataSet.h"
#include "dataset/DataSource.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

namespace uitest {

inline QString indicatorText(ui::DataSetModel::RowIndicator indicator)
{
    return ui::DataSetModel::indicatorText(indicator);
}

class GridWindow : public ::testing::Test {
protected:
    GridWindow()
    {
        form.SetBounds(100, 100, 520, 360);
        grid->SetBounds(10, 10, 480, 260);
        grid->SetTabOrder(1);
        before->SetBounds(10, 280, 100, 21);
        before->SetTabOrder(0);
        after->SetBounds(120, 280, 100, 21);
        after->SetTabOrder(2);
        form.ApplyTabOrder();

        cache.FieldDefs() = {{"item_no", ds::FieldType::WideString, 20, 0, core::kCodePageUtf8},
                             {"qty", ds::FieldType::Integer, 0, 0, 0},
                             {"item_name", ds::FieldType::WideString, 60, 0, core::kCodePageUtf8}};
        cache.CreateDataSet();
        source.SetDataSet(&cache);
        grid->SetDataSource(&source);
    }

    // Rows A1..An with qty 1..n and names "name 1".."name n"; the cursor ends on the first.
    void fill(int rows)
    {
        for (int i = 1; i <= rows; ++i) {
            cache.Append();
            cache.FieldByName("item_no").SetAsString(testsupport::joined({"A", std::to_string(i)}));
            cache.FieldByName("qty").SetAsString(std::to_string(i));
            cache.FieldByName("item_name").SetAsString("name " + std::to_string(i));
            cache.Post();
        }
        cache.First();
    }

    // Shows the window with the focus in the grid.
    void showWithFocus()
    {
        QWidget* window = form.widget()->window();
        ASSERT_TRUE(showAndWait(window));
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
        view->setFocus(Qt::OtherFocusReason);
        ASSERT_EQ(QApplication::focusWidget(), view);
    }

    // What the window system does once a message box has closed (the offscreen platform does not).
    void reactivateWindow()
    {
        QWidget* window = form.widget()->window();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    QWidget* focused() const { return QApplication::focusWidget(); }
    QLineEdit* editor() const { return view->cellEditor(); }

    void press(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(focused(), key, modifiers);
    }
    // Each key goes to the widget that has the focus at that moment, as a keyboard's would.
    void type(const QString& text)
    {
        for (QChar c : text)
            QTest::keyClicks(focused(), QString(c));
    }

    QPoint centreOf(int row, int column) const
    {
        return view->visualRect(model.index(row, column)).center();
    }
    void click(int row, int column, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, modifiers, centreOf(row, column));
    }
    void doubleClick(int row, int column)
    {
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, centreOf(row, column));
    }
    // Makes (row, column) the current cell as a click does.
    void goTo(int row, int column) { click(row, column); }

    std::pair<int, int> currentCell() const { return {view->currentIndex().row(), view->currentIndex().column()}; }
    QString cell(int row, int column) const { return model.data(model.index(row, column)).toString(); }
    QString indicator(int row) const { return model.headerData(row, Qt::Vertical).toString(); }
    std::string stored(const char* field) const { return cache.FieldByName(field).AsString(); }

    ui::TApplication& application = uitest::application();
    ui::TForm form;
    ui::TEdit* before = new ui::TEdit(form);
    ui::TDBGrid* grid = new ui::TDBGrid(form);
    ui::TEdit* after = new ui::TEdit(form);
    ds::TClientDataSet& cache = *new ds::TClientDataSet(&form);
    ds::TDataSource& source = *new ds::TDataSource(&form);
    ui::DBGridView* view = static_cast<ui::DBGridView*>(grid->view());
    ui::DataSetModel& model = *grid->model();
};

} // namespace uitest
