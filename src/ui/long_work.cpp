#include "ui/long_work.h"

#include "ui/keyboard.h"

#include <QKeySequence>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>

LongWork::LongWork(QWidget *window, QPushButton *button)
    : QObject(window), window_(window), button_(button), idle_text_(button->text())
{
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape_->setContext(Qt::WindowShortcut);
    escape_->setEnabled(false);
    connect(escape_, &QShortcut::activated, this, [this] { cancel(); });
}

QString LongWork::stopped_text()
{
    return QStringLiteral("Opération annulée.");
}

void LongWork::report_to(QList<QWidget *> results, QWidget *status, QWidget *focused)
{
    results_.clear();
    for (QWidget *result : results)
        results_.append(result);
    status_ = status;
    focused_ = focused;
}

bool LongWork::cancel()
{
    if (!control_)
        return false;
    control_->stop();
    if (button_) {
        // Disabling the focused button would hand the focus to the next control.
        button_had_focus_ = button_->hasFocus();
        button_->setEnabled(false);
    }
    return true;
}

void LongWork::begin(std::shared_ptr<task::Control> control)
{
    control_ = std::move(control);
    from_keyboard_ = keyboard::key_started(button_);
    button_had_focus_ = false;
    if (button_) {
        button_->setText(QStringLiteral("Annuler"));
        button_->setEnabled(true);
    }
    escape_->setEnabled(true);
}

void LongWork::finish()
{
    control_.reset();
    escape_->setEnabled(false);
    if (button_) {
        button_->setText(idle_text_);
        button_->setEnabled(true);
        if (button_had_focus_)
            button_->setFocus(Qt::OtherFocusReason);
    }
    button_had_focus_ = false;
}

namespace {

bool shows_text(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return !label->text().isEmpty();
    if (const auto *area = qobject_cast<const QPlainTextEdit *>(widget))
        return !area->document()->isEmpty();
    return true;
}

} // namespace

void LongWork::report(Ending ending)
{
    QList<QPointer<QWidget>> heard = results_;
    if (ending == Ending::Other && status_)
        heard = {status_};
    else if (status_ && !heard.contains(status_))
        heard.append(status_);
    for (const QPointer<QWidget> &widget : heard)
        if (widget && shows_text(widget))
            keyboard::announce(widget);
    if (ending == Ending::Done && from_keyboard_ && focused_ && focused_->isEnabled() &&
        focused_->focusPolicy() & Qt::TabFocus)
        focused_->setFocus(Qt::OtherFocusReason);
    from_keyboard_ = false;
}
