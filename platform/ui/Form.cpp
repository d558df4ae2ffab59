/*
 * Implements the top-level window as a TForm that owns a FormWindow and passes calls on to it.
 * SetBounds works in outer sizes while Qt resizes the client area, so FormWindow remembers the
 * wanted rectangle and fits the client area again as the frame becomes known. Closing goes through
 * closeEvent, which also asks the application to end.
 */
#include "Form.h"

#include "Application.h"
#include "Control.h"
#include "DesignFont.h"

#include <QCloseEvent>
#include <QMargins>
#include <QPalette>
#include <QRect>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <optional>
#include <vector>

namespace ui {

class FormWindow : public QWidget {
public:
    FormWindow() : QWidget(nullptr, Qt::Window)
    {
        QPalette colours = palette();
        colours.setColor(QPalette::Window, colours.color(QPalette::Button));
        setPalette(colours);
        setAutoFillBackground(true);
    }

    void setOuterBounds(const QRect& bounds)
    {
        outerBounds_ = bounds;
        move(bounds.topLeft());
        fitFrame(true);
    }

protected:
    void closeEvent(QCloseEvent* event) override
    {
        TApplication& application = Application();
        if (application.actionDepth() > 0)
            event->ignore();
        else
            event->accept();
        // Runs for a refused close too: the window stays, but the request to end is kept.
        application.Terminate();
    }

    // The frame's size is known only once the window system has framed the window.
    void showEvent(QShowEvent* event) override
    {
        QWidget::showEvent(event);
        fitFrame(false);
    }
    void moveEvent(QMoveEvent* event) override
    {
        QWidget::moveEvent(event);
        fitFrame(false);
    }

private:
    // Outer bounds of 800 by 600 with a frame of 4 left, right and below and 30 on top give a
    // client area of 792 by 566. Show and move events pass false, so an unchanged frame causes no
    // resize and a size chosen by the user survives moving the window.
    void fitFrame(bool always)
    {
        if (!outerBounds_)
            return;
        const QMargins frame = windowHandle() ? windowHandle()->frameMargins() : QMargins();
        if (!always && frame == fittedFrame_)
            return;
        fittedFrame_ = frame;
        resize(std::max(0, outerBounds_->width() - frame.left() - frame.right()),
               std::max(0, outerBounds_->height() - frame.top() - frame.bottom()));
    }

    std::optional<QRect> outerBounds_;
    QMargins fittedFrame_;
};

TForm::TForm(core::TComponent* owner) : core::TComponent(owner), window_(std::make_unique<FormWindow>()) {}

// Defined here because the unique_ptr needs the complete FormWindow to delete it.
TForm::~TForm() = default;

void TForm::SetCaption(std::string_view utf8)
{
    window_->setWindowTitle(QString::fromUtf8(utf8.data(), qsizetype(utf8.size())));
}

std::string TForm::Caption() const
{
    return window_->windowTitle().toStdString();
}

void TForm::SetBounds(int left, int top, int width, int height)
{
    window_->setOuterBounds(QRect(left, top, width, height));
}

void TForm::SetFont(std::string_view family, int height)
{
    window_->setFont(designFont(family, height));
}

void TForm::Show()
{
    window_->show();
}

void TForm::Close()
{
    window_->close();
}

bool TForm::Visible() const
{
    return window_->isVisible();
}

QWidget* TForm::widget() const
{
    return window_.get();
}

void TForm::ApplyTabOrder()
{
    std::vector<TControl*> controls;
    for (std::size_t i = 0; i < ComponentCount(); ++i)
        if (auto* control = dynamic_cast<TControl*>(Components(i)); control && control->widget())
            controls.push_back(control);
    // The stable sort keeps controls with equal TabOrder in component order.
    std::stable_sort(controls.begin(), controls.end(),
                     [](const TControl* a, const TControl* b) { return a->TabOrder() < b->TabOrder(); });

    QWidget* previous = window_.get();
    for (TControl* control : controls) {
        QWidget::setTabOrder(previous, control->widget());
        previous = control->widget();
    }
}

} // namespace ui
