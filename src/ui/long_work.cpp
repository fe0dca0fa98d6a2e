/*
 * Shows one cancellable piece of work in a window: the start button becomes the cancel button,
 * Escape cancels too, and a bar and the taskbar follow the progress. begin stores the control and
 * opens this state, show_progress updates it and finish closes it. cancel only signals the
 * control, so the display stays until finish. report then announces the outcome and relies on what
 * begin noted about a keyboard start.
 */
#include "ui/long_work.h"

#include "ui/keyboard.h"
#include "ui/theme.h"

#include <QBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QShortcut>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int BAR_HEIGHT = 4;

// The vertical box layout holding `widget`, searched from `layout` down, and where in it.
std::pair<QBoxLayout *, int> vertical_box_of(QLayout *layout, QWidget *widget)
{
    // Items that are widgets or spacers have no layout, so the recursion ends here for them.
    if (!layout)
        return {nullptr, -1};
    auto *box = qobject_cast<QBoxLayout *>(layout);
    const bool vertical = box && box->direction() == QBoxLayout::TopToBottom;
    for (int index = 0; index < layout->count(); ++index) {
        QLayoutItem *item = layout->itemAt(index);
        if (vertical && item->widget() == widget)
            return {box, index};
        if (const auto found = vertical_box_of(item->layout(), widget); found.first)
            return found;
    }
    return {nullptr, -1};
}

// Under `status`, or under the row that holds it when it sits in a row.
void place_under(QProgressBar *bar, QWidget *status)
{
    // A status inside a row widget is not found in a vertical box on the first turn; the next turn
    // looks for the row itself in its parent's layout, and the bar goes below the whole row.
    for (QWidget *widget = status; widget && widget->parentWidget();
         widget = widget->parentWidget()) {
        const auto [box, index] = vertical_box_of(widget->parentWidget()->layout(), widget);
        if (box) {
            box->insertWidget(index + 1, bar);
            return;
        }
    }
}

} // namespace

// The button's text at construction is the one finish puts back, so it must already be the idle
// label.
LongWork::LongWork(QWidget *window, QPushButton *button, QWidget *status)
    : QObject(window), window_(window), button_(button), idle_text_(button->text())
{
    escape_ = new QShortcut(QKeySequence(Qt::Key_Escape), window);
    escape_->setContext(Qt::WindowShortcut);
    // Enabled only between begin and finish, so that Escape keeps its usual meaning in the window
    // while no work runs.
    escape_->setEnabled(false);
    connect(escape_, &QShortcut::activated, this, [this] { cancel(); });

    bar_ = new QProgressBar(status->parentWidget());
    bar_->setObjectName(QStringLiteral("progress"));
    bar_->setAccessibleName(QStringLiteral("Progression"));
    bar_->setTextVisible(false);
    bar_->setFixedHeight(BAR_HEIGHT);
    bar_->setStyleSheet(QStringLiteral("QProgressBar { background: %1; border: none; }"
                                       "QProgressBar::chunk { background: %2; }")
                            .arg(theme::css(theme::PANEL2), theme::css(theme::ACCENT)));
    bar_->hide();
    place_under(bar_, status);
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
    // The control is kept and the label left alone: the button stays disabled until finish, since
    // the work may take a moment to stop.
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
    // Must be read while the click is still running: after Enter in a field, press forgets the
    // button as soon as the click returns.
    from_keyboard_ = keyboard::key_started(button_);
    button_had_focus_ = false;
    ++works_started_;
    if (button_) {
        button_->setText(QStringLiteral("Annuler"));
        button_->setEnabled(true);
    }
    escape_->setEnabled(true);
    show_progress({});
    bar_->show();
}

void LongWork::finish(Ending ending)
{
    control_.reset();
    escape_->setEnabled(false);
    if (button_) {
        button_->setText(idle_text_);
        button_->setEnabled(true);
        // Comes after setEnabled, as a disabled button cannot take the focus.
        if (button_had_focus_)
            button_->setFocus(Qt::OtherFocusReason);
    }
    button_had_focus_ = false;
    bar_->hide();
    if (ending != Ending::Failed) {
        show_on_taskbar(taskbar::State::None, 0);
        return;
    }
    show_on_taskbar(taskbar::State::Error, taskbar::FULL);
    // The count ties the timer to its own work. If work 3 fails and work 4 begins before the delay
    // ends, 4 differs from 3 and the new work's taskbar display is left alone.
    QTimer::singleShot(ERROR_SHOWN_MS, this, [this, work = works_started_] {
        if (work == works_started_ && !control_)
            show_on_taskbar(taskbar::State::None, 0);
    });
}

void LongWork::show_progress(const task::Snapshot &snapshot)
{
    // An unknown total gives the moving busy bar, which Qt draws for the range 0 to 0; a zero
    // total joins it, as it would otherwise be divided by below.
    if (!snapshot.total_bytes || *snapshot.total_bytes == 0) {
        bar_->setRange(0, 0);
        show_on_taskbar(taskbar::State::Busy, 0);
        return;
    }
    const std::uint64_t total = *snapshot.total_bytes;
    // Multiplied before dividing, since the integer quotient alone would be 0 until the end: 300
    // of 1200 bytes gives a quarter of FULL. Bytes beyond the total are capped, so the bar stops
    // at FULL.
    const int permille = int(std::min(snapshot.bytes, total) * taskbar::FULL / total);
    bar_->setRange(0, taskbar::FULL);
    bar_->setValue(permille);
    show_on_taskbar(taskbar::State::Normal, permille);
}

void LongWork::show_on_taskbar(taskbar::State state, int permille)
{
    // Many snapshots round to the same value; only a visible change is passed on to the taskbar.
    if (state == taskbar_state_ && permille == taskbar_permille_)
        return;
    taskbar_state_ = state;
    taskbar_permille_ = permille;
    taskbar::show(window_, state, permille);
}

namespace {

bool shows_text(const QWidget *widget)
{
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return !label->text().isEmpty();
    if (const auto *area = qobject_cast<const QPlainTextEdit *>(widget))
        return !area->document()->isEmpty();
    // Other kinds of widget are taken to have something to tell.
    return true;
}

} // namespace

void LongWork::report(Ending ending)
{
    QList<QPointer<QWidget>> heard = results_;
    // A stopped or failed work announces its status alone, not results that may be left from
    // before. After a success the results come first, then the status, once even if it is also
    // listed as a result.
    if (ending != Ending::Done && status_)
        heard = {status_};
    else if (status_ && !heard.contains(status_))
        heard.append(status_);
    for (const QPointer<QWidget> &widget : heard)
        if (widget && shows_text(widget))
            keyboard::announce(widget);
    // The focus moves to the result only after a success started from the keyboard, and only to a
    // widget that Tab could reach; a mouse user's focus stays put.
    if (ending == Ending::Done && from_keyboard_ && focused_ && focused_->isEnabled() &&
        focused_->focusPolicy() & Qt::TabFocus)
        focused_->setFocus(Qt::OtherFocusReason);
    from_keyboard_ = false;
}
