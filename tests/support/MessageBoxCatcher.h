#pragma once
// Answers the modal message boxes a test provokes: while it lives, it watches
// for an application-modal widget, records a QMessageBox's title, text, icon
// and buttons, and clicks OK (or the button given to answerWith(); any other
// modal dialog is rejected), so that the code under test goes on as after a
// user's click.
//
//   testsupport::MessageBoxCatcher catcher;
//   application.HandleException(error);   // returns once the box is answered
//   ASSERT_EQ(catcher.count(), 1u);
//   EXPECT_EQ(catcher.last().text, "...");

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <stdexcept>
#include <string>
#include <vector>

namespace testsupport {

struct CaughtMessageBox {
    std::string title; // UTF-8
    std::string text;  // UTF-8
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons standardButtons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    int buttonCount = 0;
};

class MessageBoxCatcher {
public:
    explicit MessageBoxCatcher(int pollMilliseconds = 5)
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] { answerModalWidget(); });
        timer_.start(pollMilliseconds);
    }
    MessageBoxCatcher(const MessageBoxCatcher&) = delete;
    MessageBoxCatcher& operator=(const MessageBoxCatcher&) = delete;

    std::size_t count() const { return boxes_.size(); }
    const std::vector<CaughtMessageBox>& boxes() const { return boxes_; }
    const CaughtMessageBox& last() const
    {
        if (boxes_.empty())
            throw std::logic_error("No message box was shown");
        return boxes_.back();
    }
    // The button to click from now on; a box without it is answered with OK,
    // and one without OK is rejected.
    void answerWith(QMessageBox::StandardButton button) { answer_ = button; }

    // Modal widgets other than message boxes that were rejected.
    int otherDialogs() const { return otherDialogs_; }

private:
    void answerModalWidget()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == answered_)
            return;
        answered_ = modal;
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            CaughtMessageBox caught;
            caught.title = box->windowTitle().toStdString();
            caught.text = box->text().toStdString();
            caught.icon = box->icon();
            caught.standardButtons = box->standardButtons();
            caught.defaultButton = box->standardButton(box->defaultButton());
            caught.buttonCount = int(box->buttons().size());
            boxes_.push_back(caught);
            if (QAbstractButton* answer = box->button(answer_))
                answer->click();
            else if (QAbstractButton* ok = box->button(QMessageBox::Ok))
                ok->click();
            else
                box->reject();
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            ++otherDialogs_;
            dialog->reject();
        }
    }

    QTimer timer_;
    QPointer<QWidget> answered_;
    std::vector<CaughtMessageBox> boxes_;
    int otherDialogs_ = 0;
    QMessageBox::StandardButton answer_ = QMessageBox::Ok;
};

} // namespace testsupport
