/*
 * Runs the button and edit wrappers on a form and compares what they report with what their Qt
 * widgets show. Each test starts with a fresh form and creates its controls on it with new; the
 * form takes them over. Clicks come either from the program through Click() or from the user
 * through simulated Qt input, and tests that send input show the window and wait for it first. The
 * action depth noted inside the handler tells the two apart: 0 for the program, 1 for the user.
 */
#include "TestApplication.h"

#include "support/MessageBoxCatcher.h"

#include "ui/Button.h"
#include "ui/Edit.h"
#include "ui/Form.h"

#include "core/Exception.h"
#include "core/Variant.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

class Controls : public ::testing::Test {
protected:
    ui::TApplication& application = uitest::application();
    ui::TForm form;
};

class ButtonClick : public Controls {
protected:
    ButtonClick()
    {
        button->SetBounds(10, 10, 75, 25);
        // Notes sender and depth of a click at the same index, so depths[0] belongs to senders[0].
        // Tests that need another handler assign OnClick again, which replaces this one.
        button->OnClick = [this](core::TComponent* sender) {
            senders.push_back(sender);
            depths.push_back(application.actionDepth());
        };
    }

    ui::TButton* button = new ui::TButton(form);
    std::vector<core::TComponent*> senders;
    std::vector<int> depths;
};

TEST_F(ButtonClick, ByTheProgramRunsTheHandlerAtOnceWithTheButtonAsSender)
{
    button->Click();
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders[0], button);
    EXPECT_EQ(depths[0], 0); // not a user action
}

TEST_F(ButtonClick, ByTheProgramPassesTheHandlersErrorOn)
{
    button->OnClick = [](core::TComponent*) { throw core::Exception("Syntax error in FROM clause"); };
    // No user action surrounds the call, so the exception reaches the caller; after a mouse click
    // the same kind of error ends in a message box.
    EXPECT_THROW(button->Click(), core::Exception);
}

TEST_F(ButtonClick, WithoutHandlerDoesNothing)
{
    button->OnClick = nullptr;
    testsupport::MessageBoxCatcher catcher;
    EXPECT_NO_THROW(button->Click());
    ASSERT_TRUE(uitest::showAndWait(form.widget()));
    QTest::mouseClick(button->widget(), Qt::LeftButton);
    // An error in the mouse click would not reach the test as an exception, so the count of boxes
    // is what shows it.
    EXPECT_EQ(catcher.count(), 0u);
}

TEST_F(ButtonClick, ByMouseRunsTheHandlerAsAUserAction)
{
    ASSERT_TRUE(uitest::showAndWait(form.widget()));
    QTest::mouseClick(button->widget(), Qt::LeftButton);
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders[0], button);
    EXPECT_EQ(depths[0], 1);
}

// ButtonClick is a gtest Test already, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class ButtonKey : public ButtonClick, public ::testing::WithParamInterface<Qt::Key> {};

TEST_P(ButtonKey, ClicksTheFocusedButton)
{
    ASSERT_TRUE(uitest::showAndWait(form.widget()));
    button->widget()->setFocus();
    QTest::keyClick(button->widget(), GetParam());
    ASSERT_EQ(senders.size(), 1u);
    EXPECT_EQ(senders[0], button);
    EXPECT_EQ(depths[0], 1);
}

INSTANTIATE_TEST_SUITE_P(Keys, ButtonKey, ::testing::Values(Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter),
                         [](const auto& info) {
                             // Names must differ within a suite. Any further key would fall
                             // through to "Enter", so it needs a branch of its own.
                             return info.param == Qt::Key_Space ? "Space" : info.param == Qt::Key_Return ? "Return" : "Enter";
                         });

TEST_F(ButtonClick, ByMouseWithAFailingHandlerReportsTheErrorAndTheWindowGoesOn)
{
    int calls = 0;
    button->OnClick = [&](core::TComponent*) {
        ++calls;
        throw core::Exception("Could not find file '/tmp/db1.mdb'");
    };
    ASSERT_TRUE(uitest::showAndWait(form.widget()));
    testsupport::MessageBoxCatcher catcher;

    QTest::mouseClick(button->widget(), Qt::LeftButton);
    ASSERT_EQ(catcher.count(), 1u);
    EXPECT_EQ(catcher.last().text, "Could not find file '/tmp/db1.mdb'");
    EXPECT_EQ(catcher.last().icon, QMessageBox::Critical);
    EXPECT_FALSE(application.Terminated());
    EXPECT_TRUE(form.Visible());
    // The depth must come back to 0 even though the handler left by an exception.
    EXPECT_EQ(application.actionDepth(), 0);

    QTest::mouseClick(button->widget(), Qt::LeftButton);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(catcher.count(), 2u);
}

TEST_F(Controls, ButtonCaptionIsUnicode)
{
    auto* button = new ui::TButton(form);
    button->SetCaption("查詢 New 5次");
    EXPECT_EQ(button->Caption(), "查詢 New 5次");
    EXPECT_EQ(static_cast<QAbstractButton*>(button->widget())->text(), QString::fromUtf8("查詢 New 5次"));
}

struct EditTextCase {
    const char* name;
    core::Variant value;
    const char* shown;
};

// Found by gtest through the namespace of EditTextCase, so it has to stay beside that struct.
void PrintTo(const EditTextCase& c, std::ostream* out)
{
    *out << c.name;
}

class EditText : public Controls, public ::testing::WithParamInterface<EditTextCase> {};

TEST_P(EditText, ShowsTheValueAsUnicodeText)
{
    auto* edit = new ui::TEdit(form);
    edit->SetText(GetParam().value);
    EXPECT_EQ(edit->Text(), GetParam().shown);
    EXPECT_EQ(static_cast<QLineEdit*>(edit->widget())->text(), QString::fromUtf8(GetParam().shown));
}

INSTANTIATE_TEST_SUITE_P(
    Values, EditText,
    ::testing::Values(EditTextCase{"Big5Bytes", core::Variant::ansi("\xB5\xB2\xA7\xF4", core::kCodePageBig5), "結束"},
                      EditTextCase{"Unicode", core::Variant::unicode("12:03--12:41"), "12:03--12:41"},
                      EditTextCase{"Null", core::Variant(), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Controls, EditTakesUtf8TextAndTheUsersTyping)
{
    auto* edit = new ui::TEdit(form);
    edit->SetText("Edit1");
    EXPECT_EQ(edit->Text(), "Edit1");
    ASSERT_TRUE(uitest::showAndWait(form.widget()));
    QTest::keyClicks(edit->widget(), "ab");
    EXPECT_EQ(edit->Text(), "Edit1ab");
    edit->SetText("");
    EXPECT_EQ(edit->Text(), "");
}

TEST_F(Controls, ControlGoesBeforeOrAfterItsWindow)
{
    {
        auto* early = new ui::TEdit(form);
        // QPointer turns null when its widget is destroyed, so it can still be asked after the
        // delete.
        QPointer<QWidget> widget = early->widget();
        delete early;
        EXPECT_TRUE(widget.isNull());
        // The deleted edit has taken itself off the form, so the form will not delete it again.
        EXPECT_EQ(form.ComponentCount(), 0u);
    }
    auto* form2 = new ui::TForm;
    auto* late = new ui::TButton(*form2);
    late->SetCaption("x");
    delete form2; // the window goes first, then the button whose widget is gone already
    SUCCEED();
}

} // namespace
