/*
 * Drives the form's widgets and checks what a user would see: places, tab order, grid columns,
 * status text, and what loads and edits do to the cache and the database file. Tests that load
 * first write a database through the fixture, then click a button, by Click() or a Qt event, and
 * read the outcome back through cache() and status(). The table of controls holds both the
 * expected geometry and the expected tab order.
 */
#include "WindowFixture.h"

#include "Joined.h"

#include "app/Form1Layout.h"
#include "ui/Button.h"
#include "ui/DBGrid.h"
#include "ui/LayoutReader.h"

#include "ui/Application.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QTimer>
#include <QHeaderView>
#include <QTableView>
#include <QWidget>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <QtTest/QTest>

namespace {

class Window : public WindowFixture {};

struct ControlCase {
    const char* name;
    int left, top, width, height;
    const char* caption; // empty for the grid
};

// The order of the entries counts: the focus chain is checked from each entry to the next, so a
// new control belongs at its tab position.
constexpr ControlCase kControls[] = {
    {"Button1", 160, 40, 75, 25, "查詢"},
    {"DBGrid1", 104, 112, 320, 120, ""},
    {"Edit1", 312, 72, 121, 21, "Edit1"},
    {"Button2", 320, 32, 75, 25, "Button2"},
    {"Button3", 440, 32, 75, 25, "Button3"},
    {"Button4", 160, 80, 75, 25, "查詢5次"},
    {"Button5", 56, 40, 91, 25, "查詢 New"},
    {"Button6", 56, 80, 91, 25, "查詢 New 5次"},
};

// Goes through the property system, so that buttons and edit fields can be read alike. A widget
// without a "text" property gives an empty string.
std::string textOf(QWidget* widget)
{
    const QVariant text = widget->property("text");
    return text.isValid() ? text.toString().toStdString() : std::string();
}

TEST_F(Window, ControlsStandWhereTheLayoutPutsThemInTabOrder)
{
    form().Show();
    QWidget* window = form().widget()->window();
    EXPECT_EQ(window->windowTitle().toStdString(), "Form1");
    // The frame geometry includes the title bar and borders where the platform draws them, so
    // these are the outer position and size.
    EXPECT_EQ(window->frameGeometry().topLeft(), QPoint(21, 103));
    EXPECT_EQ(window->frameGeometry().size(), QSize(544, 375));

    std::vector<QWidget*> widgets;
    for (const ControlCase& control : kControls) {
        SCOPED_TRACE(control.name);
        auto* component = dynamic_cast<ui::TControl*>(form().FindComponent(control.name));
        ASSERT_NE(component, nullptr);
        QWidget* widget = component->widget();
        EXPECT_EQ(widget->geometry(), QRect(control.left, control.top, control.width, control.height));
        EXPECT_TRUE(widget->isVisible());
        EXPECT_TRUE(widget->isEnabled());
        if (*control.caption) {
            EXPECT_EQ(textOf(widget), control.caption);
        }
        widgets.push_back(widget);
    }
    // Focus moves through the controls in their tab order.
    for (std::size_t i = 0; i + 1 < widgets.size(); ++i) {
        // Qt's chain also holds inner widgets that take no focus, and these are stepped over. The
        // walk stops at the first widget that can take focus, or at the expected one whatever its
        // policy, so a control in the wrong place is reported.
        QWidget* next = widgets[i]->nextInFocusChain();
        while (next && next->focusPolicy() == Qt::NoFocus && next != widgets[i + 1])
            next = next->nextInFocusChain();
        EXPECT_EQ(next, widgets[i + 1]) << kControls[i].name << " -> " << kControls[i + 1].name;
    }
}

TEST_F(Window, ControlsKeepTheirPlacesWhenTheWindowResizes)
{
    form().Show();
    // Far larger than the designed 544 by 375, so a control that followed an edge or stretched
    // would show it.
    form().widget()->window()->resize(900, 700);
    EXPECT_EQ(form().Button6->widget()->geometry(), QRect(56, 80, 91, 25));
    EXPECT_EQ(form().DBGrid1->widget()->geometry(), QRect(104, 112, 320, 120));
}

TEST_F(Window, GridShowsTheStoredColumnsOverAnEmptyBodyAndTheStatusField)
{
    form().Show();
    QAbstractItemModel* model = form().DBGrid1->view()->model();
    std::vector<std::string> titles;
    for (int c = 0; c < model->columnCount(); ++c)
        titles.push_back(model->headerData(c, Qt::Horizontal).toString().toStdString());
    // This is the cache's stored order, with item_7 before item_6, and not the order of the query.
    EXPECT_EQ(titles, (std::vector<std::string>{"item_no", "item_name", "item_1", "item_2", "item_3", "item_4",
                                                 "item_5", "item_7", "item_6", "item_8"}));
    EXPECT_EQ(model->rowCount(), 0);
    EXPECT_EQ(status(), "Edit1");
    // The columns are there without a load: showing the form opens no connection.
    EXPECT_FALSE(form().ADOConnection1->Connected());
}

TEST_F(Window, AStoredLayoutThatAsksForALoginDialogIsRefusedAtItsLine)
{
    std::string layout(app::form1Layout());
    const std::string stored = "LoginPrompt = false";
    const std::size_t at = layout.find(stored);
    // Without the stored text there is nothing to replace, and replace() would throw for a
    // position past the end.
    ASSERT_NE(at, std::string::npos);
    layout.replace(at, stored.size(), "LoginPrompt = true");
    const auto line = std::count(layout.begin(), layout.begin() + std::ptrdiff_t(at), '\n') + 1;

    try {
        app::TForm1 refused(layout);
        FAIL() << "no error";
    } catch (const ui::ELayoutError& e) {
        EXPECT_EQ(std::string(e.what()),
                  testsupport::joined({"Layout line ", std::to_string(line),
                                       ": 'ADOConnection1' (TADOConnection) property 'LoginPrompt' asks for a login "
                                       "dialog, which the program does not have"}));
    }
}

TEST_F(Window, WindowFontAsksForTheDesignedFace)
{
    const QFont font = form().widget()->window()->font();
    // family() returns the face that was asked for, not the one the system found for it, so the
    // font need not be installed.
    EXPECT_EQ(font.family().toStdString(), "MS Sans Serif");
    EXPECT_EQ(font.pixelSize(), 11);
}

TEST_F(Window, Button2DoesNothing)
{
    form().Show();
    form().Button2->Click();
    // A call from code and a real mouse press reach the button by different ways, and neither may
    // change anything.
    QTest::mouseClick(form().Button2->widget(), Qt::LeftButton);
    EXPECT_EQ(status(), "Edit1");
    EXPECT_FALSE(form().ADOConnection1->Connected());
}

TEST_F(Window, TypingIntoTheStatusFieldIsOverwrittenByTheNextLoad)
{
    generateDatabase(3);
    form().Show();
    QTest::keyClicks(form().Edit1->widget(), "abc");
    EXPECT_EQ(status(), "Edit1abc");
    // The load sets the whole text, so nothing of "Edit1abc" may be left.
    form().Button1->Click();
    EXPECT_EQ(status(), "\xE7\xB5\x90\xE6\x9D\x9F");
}

TEST_F(Window, EditsInTheGridChangeOnlyTheCacheAndTheNextLoadShowsTheDatabaseAgain)
{
    writeDatabase({item({"A1", "Bolt", "1", "2", "3", "4", "5", "6", "7", "8"})});
    const auto fileBytes = [&] {
        std::ifstream in(databasePath(), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    form().Show();
    form().Button1->Click();
    // Taken after the first load, so that whatever opening the database does to the file is
    // already in it and only the edit could make a difference.
    const std::string before = fileBytes();

    QTableView* view = form().DBGrid1->view();
    QWidget* window = form().widget()->window();
    window->activateWindow();
    // There is no focus widget until the window is active, and the keys below are sent to that
    // widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    view->setFocus(Qt::OtherFocusReason);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier,
                      view->visualRect(view->model()->index(0, 1)).center());
    QTest::keyClicks(QApplication::focusWidget(), "Z");
    // The focus widget is asked for again, because typing can open a cell editor that takes the
    // focus from the grid.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(cache().FieldByName("item_name").AsString(), "Z");

    form().ADOConnection1->Close(); // nothing is left pending in the file
    EXPECT_EQ(fileBytes(), before);
    form().Button1->Click();
    EXPECT_EQ(cache().FieldByName("item_name").AsString(), "Bolt");
}

TEST_F(Window, ClosingDuringAnActionLetsItFinishWithTheWindowShown)
{
    generateDatabase(10);
    form().Show();
    bool visibleAfterAction = false;
    // The close arrives where the load processes messages.
    QTimer::singleShot(0, [&] { form().widget()->window()->close(); });
    ui::Application().runUserAction([&] {
        form().Button4->Click(); // five loads, each processing messages
        // Read inside the action, straight after the loads, because the window may go once the
        // action has ended.
        visibleAfterAction = form().Visible();
    });
    EXPECT_TRUE(visibleAfterAction);
    EXPECT_TRUE(ui::Application().Terminated());
    EXPECT_NE(status().find("--"), std::string::npos) << "the timed run wrote its times: " << status();
    EXPECT_EQ(cache().RecordCount(), 10u);
}

} // namespace
