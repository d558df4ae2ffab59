/*
 * Builds forms from layout text and checks the controls that come out. readLayout() turns the text
 * into objects, and buildForm() creates them on the form, applies their properties, looks up click
 * handlers by name in a table and passes classes it does not know to a factory. References between
 * objects are settled in a second pass, so an object may name one that comes later. One long
 * layout serves the tests of a good form; short faulty ones check that the error names the line.
 */
#include "TestApplication.h"

#include "ui/Button.h"
#include "ui/DBGrid.h"
#include "ui/Edit.h"
#include "ui/Form.h"
#include "ui/FormBuilder.h"

#include "dataset/DataSource.h"

#include <QFontInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Knows one non-visual class and notes the second-pass calls it gets.
class DataSourceFactory : public ui::ComponentFactory {
public:
    core::TComponent* create(const ui::LayoutObject& object, ui::TForm& owner) override
    {
        // Null tells the builder that this factory does not know the class either, which for TFoo
        // ends in the "not found" error. The new object belongs to the form.
        return object.className == "TDataSource" ? new ds::TDataSource(&owner) : nullptr;
    }
    void resolve(const ui::LayoutObject& object, core::TComponent& created, ui::TForm&) override
    {
        // Joins the name in the layout with the name the component carries, which shows that the
        // component is already named when the second pass reaches it.
        resolved.push_back(object.name + "=" + created.Name());
    }
    std::vector<std::string> resolved;
};

// DBGrid1 names DataSource1, which comes last, so the reference can only be settled once all
// objects exist. The tab orders 2, 0, 1, 3 differ from the order of the sections, so a focus chain
// built in text order would show.
constexpr const char* kLayout = R"(
[Form1: TForm1]
Caption = "Form1"
Left = 21
Top = 103
Width = 544
Height = 375
Font.Name = "MS Sans Serif"
Font.Height = -11

[Button1: TButton]
Left = 160
Top = 40
Width = 75
Height = 25
Caption = "查詢"
TabOrder = 2
OnClick = Button1Click

[DBGrid1: TDBGrid]
Left = 104
Top = 112
Width = 320
Height = 120
DataSource = DataSource1
TabOrder = 0
TitleFont.Name = "MS Sans Serif"
TitleFont.Height = -12

[Edit1: TEdit]
Left = 312
Top = 72
Width = 121
Height = 21
Text = "Edit1"
TabOrder = 1

[Button2: TButton]
Caption = "Button2"
TabOrder = 3

[DataSource1: TDataSource]
)";

class FormBuilder : public ::testing::Test {
protected:
    void build(const std::string& text) { ui::buildForm(form, ui::readLayout(text), handlers, factory); }

    // Finds a component by name and type. A missing name and a wrong type both give null from the
    // cast and so the same error. It throws because gtest's fatal checks cannot be used in a
    // function that returns a value.
    template <class T>
    T& component(const char* name)
    {
        auto* found = dynamic_cast<T*>(form.FindComponent(name));
        if (!found)
            throw std::runtime_error(std::string("no component ") + name);
        return *found;
    }

    ui::TApplication& application = uitest::application();
    ui::TForm form;
    DataSourceFactory factory;
    std::vector<core::TComponent*> clickSenders;
    // The key has to match the name after OnClick in the layout. The handler writes to
    // clickSenders through this, so it must not run after the fixture is gone.
    ui::HandlerTable handlers{{"Button1Click", [this](core::TComponent* sender) { clickSenders.push_back(sender); }}};
};

TEST_F(FormBuilder, AppliesTheWindowSettings)
{
    build(kLayout);
    EXPECT_EQ(form.Name(), "Form1");
    EXPECT_EQ(form.Caption(), "Form1");
    ASSERT_TRUE(uitest::showAndWait(form.widget()));
    EXPECT_EQ(form.widget()->frameGeometry(), QRect(21, 103, 544, 375)); // the offscreen frame is empty
    // The height of -11 in the layout means 11 pixels. QFontInfo reports the font really in use,
    // not just the one asked for.
    EXPECT_EQ(QFontInfo(form.widget()->font()).pixelSize(), 11);
}

TEST_F(FormBuilder, CreatesNamedControlsWithTheirSettings)
{
    build(kLayout);
    // Two buttons, the grid, the edit and the data source: the one without a widget counts too.
    ASSERT_EQ(form.ComponentCount(), 5u);

    auto& button = component<ui::TButton>("Button1");
    EXPECT_EQ(button.widget()->geometry(), QRect(160, 40, 75, 25));
    EXPECT_EQ(button.widget()->parentWidget(), form.widget());
    EXPECT_EQ(button.Caption(), "查詢");
    EXPECT_EQ(button.TabOrder(), 2);

    auto& edit = component<ui::TEdit>("Edit1");
    EXPECT_EQ(edit.widget()->geometry(), QRect(312, 72, 121, 21));
    EXPECT_EQ(edit.Text(), "Edit1");

    auto& grid = component<ui::TDBGrid>("DBGrid1");
    EXPECT_EQ(grid.widget()->geometry(), QRect(104, 112, 320, 120));
    EXPECT_EQ(grid.DataSource(), &component<ds::TDataSource>("DataSource1"));
    // The titles have their own font of 12 pixels, apart from the form's 11.
    EXPECT_EQ(QFontInfo(grid.view()->horizontalHeader()->font()).pixelSize(), 12);

    // The factory's second pass runs for the data source alone, not for the four controls the
    // builder made itself.
    EXPECT_EQ(factory.resolved, std::vector<std::string>{"DataSource1=DataSource1"});
}

TEST_F(FormBuilder, WiresTheNamedHandlers)
{
    build(kLayout);
    component<ui::TButton>("Button1").Click();
    EXPECT_EQ(clickSenders, std::vector<core::TComponent*>{&component<ui::TButton>("Button1")});
    // Button2 has no OnClick line, so its handler stays empty.
    EXPECT_FALSE(component<ui::TButton>("Button2").OnClick);
}

TEST_F(FormBuilder, ChainsTheFocusByTabOrder)
{
    build(kLayout);
    // The controls by rising TabOrder, 0 to 3.
    const std::vector<QWidget*> controls = {component<ui::TDBGrid>("DBGrid1").widget(),
                                            component<ui::TEdit>("Edit1").widget(),
                                            component<ui::TButton>("Button1").widget(),
                                            component<ui::TButton>("Button2").widget()};
    std::vector<QWidget*> chain;
    // Qt's focus chain is a ring, so the walk ends when it is back at the form. It also passes
    // widgets inside the controls, which are skipped.
    for (QWidget* w = form.widget()->nextInFocusChain(); w != form.widget(); w = w->nextInFocusChain())
        if (std::find(controls.begin(), controls.end(), w) != controls.end())
            chain.push_back(w);
    EXPECT_EQ(chain, controls);
}

struct BadForm {
    const char* name;
    const char* text;
    // The complete error text, line number included.
    const char* message;
};

void PrintTo(const BadForm& c, std::ostream* out)
{
    *out << c.name;
}

class FormBuilderRejects : public FormBuilder, public ::testing::WithParamInterface<BadForm> {};

TEST_P(FormBuilderRejects, WithTheLineAtFault)
{
    // Caught by hand because the message matters as well as the type; an error of another type
    // leaves the test body and fails it.
    try {
        build(GetParam().text);
        FAIL() << "no error";
    } catch (const ui::ELayoutError& e) {
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FormBuilderRejects,
    ::testing::Values(
        BadForm{"UnknownClass", "[F: TForm1]\n[Foo1: TFoo]", "Layout line 2: Class 'TFoo' not found"},
        BadForm{"UnknownFormProperty", "[F: TForm1]\nColor = 5", "Layout line 2: 'F' (TForm1) has no property 'Color'"},
        BadForm{"UnknownButtonProperty", "[F: TForm1]\n[Button1: TButton]\nLeft = 1\nFoo = 2",
                "Layout line 4: 'Button1' (TButton) has no property 'Foo'"},
        BadForm{"GridTakesNoCaption", "[F: TForm1]\n[G: TDBGrid]\nCaption = \"x\"",
                "Layout line 3: 'G' (TDBGrid) has no property 'Caption'"},
        BadForm{"UnknownHandler", "[F: TForm1]\n[Button9: TButton]\nOnClick = Button9Click",
                "Layout line 3: handler 'Button9Click' not found"},
        BadForm{"NumberAsText", "[F: TForm1]\n[E: TEdit]\nLeft = \"10\"",
                "Layout line 3: 'E' (TEdit) property 'Left' needs a number"},
        BadForm{"TextAsNumber", "[F: TForm1]\nCaption = 5", "Layout line 2: 'F' (TForm1) property 'Caption' needs a text in quotes"},
        BadForm{"HandlerAsText", "[F: TForm1]\n[B: TButton]\nOnClick = \"Button1Click\"",
                "Layout line 3: 'B' (TButton) property 'OnClick' needs a name"},
        BadForm{"NumberTooLarge", "[F: TForm1]\nWidth = 3000000000",
                "Layout line 2: 'F' (TForm1) property 'Width' is out of range"},
        BadForm{"DataSourceUnknown", "[F: TForm1]\n[G: TDBGrid]\nDataSource = DataSource9",
                "Layout line 3: 'G' (TDBGrid) property 'DataSource' names no data source of the window"},
        BadForm{"DataSourceNotADataSource", "[F: TForm1]\n[G: TDBGrid]\nDataSource = B\n[B: TButton]",
                "Layout line 3: 'G' (TDBGrid) property 'DataSource' names no data source of the window"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
