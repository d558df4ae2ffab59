// What a screen reader finds in the window: every control by a name, and the
// grid's marker of the current row in words.
#include "WindowFixture.h"

#include "ui/Button.h"
#include "ui/Control.h"
#include "ui/DBGrid.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QTableView>

namespace {

// Needs nothing beyond the window fixture; the name of its own only groups these tests in the
// report.
class Accessibility : public WindowFixture {};

std::string textOf(QAccessibleInterface* interface, QAccessible::Text text)
{
    return interface->text(text).toStdString();
}

// The accessible descendants of `interface` of `role`, depth first.
void collect(QAccessibleInterface* interface, QAccessible::Role role, std::vector<QAccessibleInterface*>& found)
{
    // A child that matches is added before its own descendants are searched, and the search goes
    // on below it, so nested matches come out after their parent.
    for (int i = 0; i < interface->childCount(); ++i) {
        QAccessibleInterface* child = interface->child(i);
        // Qt may answer with no interface for an index, and asking a null child for its role would
        // crash the test.
        if (!child)
            continue;
        if (child->role() == role)
            found.push_back(child);
        collect(child, role, found);
    }
}

TEST_F(Accessibility, EveryControlHasAName)
{
    form().Show();
    std::size_t controls = 0;
    for (std::size_t i = 0; i < form().ComponentCount(); ++i) {
        // The cast gives null for components without a widget, such as the connection, so only
        // visible controls are asked for a name.
        auto* control = dynamic_cast<ui::TControl*>(form().Components(i));
        if (!control)
            continue;
        ++controls;
        SCOPED_TRACE(control->Name());
        QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(control->widget());
        ASSERT_NE(interface, nullptr);
        EXPECT_NE(textOf(interface, QAccessible::Name), "");
    }
    // Guards the loop above: had it found no controls, every check in it would have passed unseen.
    EXPECT_EQ(controls, 8u) << "six buttons, the status field and the grid";
}

TEST_F(Accessibility, TheStatusFieldAndTheGridSayWhatTheyAre)
{
    form().Show();
    QAccessibleInterface* status = QAccessible::queryAccessibleInterface(form().Edit1->widget());
    QAccessibleInterface* grid = QAccessible::queryAccessibleInterface(form().DBGrid1->widget());
    ASSERT_NE(status, nullptr);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(textOf(status, QAccessible::Name), "Status");
    // Name and value are separate answers: labelling the field "Status" must not hide the text it
    // holds.
    EXPECT_EQ(textOf(status, QAccessible::Value), "Edit1") << "its text stays its value";
    EXPECT_NE(textOf(status, QAccessible::Description), "");
    EXPECT_EQ(textOf(grid, QAccessible::Name), "Items");
    EXPECT_NE(textOf(grid, QAccessible::Description), "");
}

// Gives the header names in the order the tree is walked, which the test below reads as row order.
// A grid without an interface gives an empty list, which then fails the comparison.
std::vector<std::string> rowHeaderNames(QWidget* grid)
{
    QAccessibleInterface* table = QAccessible::queryAccessibleInterface(grid);
    std::vector<std::string> names;
    if (!table)
        return names;
    std::vector<QAccessibleInterface*> headers;
    collect(table, QAccessible::RowHeader, headers);
    for (QAccessibleInterface* header : headers)
        names.push_back(textOf(header, QAccessible::Name));
    return names;
}

TEST_F(Accessibility, TheRowMarkersAreReadAsWords)
{
    writeDatabase({item({"A1", "Bolt"}), item({"A2", "Nut"}), item({"A3", "Pin"})});
    form().Show();
    form().Button5->Click();
    QWidget* grid = form().DBGrid1->view();
    // Puts the cursor on the second of three rows, so the words must stand at index 1 with a blank
    // header on either side.
    cache().First();
    cache().Next();
    EXPECT_EQ(rowHeaderNames(grid), (std::vector<std::string>{"", "current row", ""}));

    cache().Edit();
    EXPECT_EQ(rowHeaderNames(grid), (std::vector<std::string>{"", "row being edited", ""}));
    // Ends the edit before the append, so that the fourth, new row is the only one left with a
    // marker.
    cache().Cancel();

    cache().Append();
    EXPECT_EQ(rowHeaderNames(grid), (std::vector<std::string>{"", "", "", "new row"}));
}

} // namespace
