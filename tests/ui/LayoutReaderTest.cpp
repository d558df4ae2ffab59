/*
 * Checks the reader of textual form layouts, from a text to the form, its components and their
 * settings, and from a faulty text to the message of the error thrown. The first section becomes
 * the form and the later ones its components, in the order of the text. Accepted texts are checked
 * value by value, with the line each came from. Rejected ones run through a single parameterised
 * test that compares the whole message, line number included.
 */
#include "ui/LayoutReader.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using ui::LayoutValue;

TEST(LayoutReader, ReadsSectionsSettingsAndValueKinds)
{
    // The text mixes "\r\n" and "\n" line ends, and varies the blanks around the colon, the equals
    // sign and the settings, none of which may reach the names or values.
    const ui::Layout layout = ui::readLayout("# the main window\r\n"
                                             "[Form1: TForm1]\r\n"
                                             "Caption = \"Form1\"\r\n"
                                             "Left = -21\r\n"
                                             "\r\n"
                                             "[Button1 : TButton]\n"
                                             "  Caption = \"查詢 \\\"New\\\" \\\\ 5次\"\n"
                                             "OnClick=Button1Click\n"
                                             "TitleFont.Height = -11  \n"
                                             "[cd1: TClientDataSet]\n"
                                             "Active = true\n");

    EXPECT_EQ(layout.form.name, "Form1");
    EXPECT_EQ(layout.form.className, "TForm1");
    EXPECT_EQ(layout.form.line, 2);
    ASSERT_EQ(layout.form.properties.size(), 2u);
    EXPECT_EQ(layout.form.properties[0].first, "Caption");
    EXPECT_EQ(layout.form.properties[1].first, "Left");
    const LayoutValue* left = layout.form.find("Left");
    // find gives null for a name that is not set, as for "Top" below, so the test has to stop here
    // before the pointer is used.
    ASSERT_NE(left, nullptr);
    EXPECT_EQ(left->kind, LayoutValue::Integer);
    EXPECT_EQ(left->integer, -21);
    EXPECT_EQ(left->line, 4);
    EXPECT_EQ(layout.form.find("Top"), nullptr);

    ASSERT_EQ(layout.components.size(), 2u);
    const ui::LayoutObject& button = layout.components[0];
    EXPECT_EQ(button.name, "Button1");
    EXPECT_EQ(button.className, "TButton");
    EXPECT_EQ(button.line, 6);
    const LayoutValue* caption = button.find("Caption");
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->kind, LayoutValue::String);
    EXPECT_EQ(caption->text, "查詢 \"New\" \\ 5次");
    const LayoutValue* onClick = button.find("OnClick");
    ASSERT_NE(onClick, nullptr);
    EXPECT_EQ(onClick->kind, LayoutValue::Identifier);
    EXPECT_EQ(onClick->text, "Button1Click");
    EXPECT_EQ(onClick->line, 8);
    ASSERT_NE(button.find("TitleFont.Height"), nullptr);
    EXPECT_EQ(button.find("TitleFont.Height")->integer, -11);

    EXPECT_EQ(layout.components[1].find("Active")->text, "true");
}

TEST(LayoutReader, FormAloneIsALayout)
{
    // The text ends without a newline, so the last line has to be read even when nothing
    // terminates it.
    const ui::Layout layout = ui::readLayout("[Form1: TForm1]");
    EXPECT_EQ(layout.form.name, "Form1");
    EXPECT_TRUE(layout.form.properties.empty());
    EXPECT_TRUE(layout.components.empty());
}

// A faulty layout with the exact message it must cause; name becomes part of the test's name, so
// it has to be unique and made of letters and digits.
struct BadLayout {
    const char* name;
    const char* text;
    const char* message;
};

// GoogleTest finds this by argument lookup and prints the case's name in place of the raw bytes of
// the struct.
void PrintTo(const BadLayout& c, std::ostream* out)
{
    *out << c.name;
}

class LayoutReaderRejects : public ::testing::TestWithParam<BadLayout> {};

TEST_P(LayoutReaderRejects, NamingTheLine)
{
    try {
        ui::readLayout(GetParam().text);
        // Without this a layout that is accepted by mistake would pass, as the comparison runs
        // only in the handler.
        FAIL() << "no error";
    } catch (const ui::ELayoutError& e) {
        // EXPECT_STREQ compares the characters; EXPECT_EQ on two C strings would compare their
        // addresses.
        EXPECT_STREQ(e.what(), GetParam().message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutReaderRejects,
    ::testing::Values(
        BadLayout{"Empty", "", "Layout is empty: it describes no form"},
        BadLayout{"OnlyComments", "# nothing\n\n  # here\n", "Layout is empty: it describes no form"},
        BadLayout{"SettingBeforeSection", "# x\nLeft = 1\n[F: TForm]", "Layout line 2: setting outside of a section"},
        BadLayout{"NoEquals", "[F: TForm]\nLeft 1", "Layout line 2: expected 'Name = value'"},
        BadLayout{"NoName", "[F: TForm]\n= 1", "Layout line 2: expected 'Name = value'"},
        BadLayout{"BadDottedName", "[F: TForm]\nFont. = 1", "Layout line 2: expected 'Name = value'"},
        BadLayout{"MissingValue", "[F: TForm]\nLeft =", "Layout line 2: missing value"},
        BadLayout{"HeaderWithoutClass", "[F: TForm]\n[Button1]", "Layout line 2: expected '[Name: Class]'"},
        BadLayout{"HeaderNotClosed", "[F: TForm", "Layout line 1: expected '[Name: Class]'"},
        BadLayout{"HeaderTrailing", "[F: TForm] x", "Layout line 1: expected '[Name: Class]'"},
        BadLayout{"DuplicateName", "[F: TForm]\n[Button1: TButton]\n[button1: TEdit]",
                  "Layout line 3: duplicate component name 'button1'"},
        BadLayout{"ComponentNamedLikeForm", "[F: TForm]\n[F: TButton]", "Layout line 2: duplicate component name 'F'"},
        BadLayout{"SettingTwice", "[F: TForm]\nLeft = 1\nLeft = 2", "Layout line 3: 'F' sets 'Left' twice"},
        BadLayout{"UnterminatedText", "[F: TForm]\nCaption = \"Form1", "Layout line 2: unterminated text"},
        BadLayout{"UnterminatedAfterEscape", "[F: TForm]\nCaption = \"a\\", "Layout line 2: unterminated text"},
        BadLayout{"UnknownEscape", "[F: TForm]\nCaption = \"a\\nb\"", "Layout line 2: unknown escape '\\n' in text"},
        BadLayout{"TextThenMore", "[F: TForm]\nCaption = \"a\" b", "Layout line 2: unexpected 'b' after the value"},
        BadLayout{"TwoWords", "[F: TForm]\nOnClick = Button1 Click", "Layout line 2: unexpected 'Click' after the value"},
        BadLayout{"NumberWithLetters", "[F: TForm]\nLeft = 12px", "Layout line 2: invalid number '12px'"},
        BadLayout{"LoneMinus", "[F: TForm]\nLeft = -", "Layout line 2: invalid number '-'"},
        BadLayout{"NumberTooLarge", "[F: TForm]\nLeft = 99999999999999999999", "Layout line 2: number out of range"},
        BadLayout{"Punctuation", "[F: TForm]\nLeft = @1", "Layout line 2: invalid value '@1'"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
