#pragma once

#include "ui/taskbar.h"
#include "ui/worker.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QProgressBar;
class QPushButton;
class QShortcut;

// The action of a window whose work runs on a worker, and how the user stops it: while the work
// runs the action's button reads "Annuler", and pressing it, or Escape anywhere in the window,
// asks the work to stop. When the work ends, its result is announced to assistive technologies;
// a work started from the keyboard then puts the focus on the result, and a stopped one leaves
// it on the button. The window's handler of that button starts with `cancel()` and returns
// when it answered true. One work at a time per window; other windows are independent.
//
// While the work runs, a thin bar under `status` (the widget that tells how far the work is)
// shows the bytes read of the total, or runs as a busy indicator until the total is known, and
// the window's taskbar button shows the same; both go when the work ends.
class LongWork final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LongWork)

public:
    LongWork(QWidget *window, QPushButton *button, QWidget *status);

    // How long the taskbar button stays red after a failure.
    static constexpr int ERROR_SHOWN_MS = 2500;

    bool running() const { return control_ != nullptr; }

    // What the end of a work announces: `results` (those showing some text) once it is done,
    // `status` (or the results when there is none) once it stopped or failed. `focused` takes the
    // focus after a work started from the keyboard is done, when it takes focus at all.
    void report_to(QList<QWidget *> results, QWidget *status, QWidget *focused);

    // Asks the running work to stop; false when none runs. The button stays disabled until the
    // work has answered, so the window is idle again only once every file of the work is closed.
    bool cancel();

    // Starts the work: the button reads "Annuler" until the work has ended, one way or another;
    // the window's own completion then runs with the button already back.
    template <class Result> void start(Worker<Result> worker)
    {
        worker.done = [this, step = std::move(worker.done)](const Result &result) {
            finish(Ending::Done);
            step(result);
            report(Ending::Done);
        };
        worker.failed = [this, step = std::move(worker.failed)](const QString &description) {
            finish(Ending::Failed);
            if (step)
                step(description);
            report(Ending::Failed);
        };
        worker.stopped = [this, step = std::move(worker.stopped)] {
            finish(Ending::Stopped);
            if (step)
                step();
            report(Ending::Stopped);
        };
        worker.progress = [this, step = std::move(worker.progress)](const task::Control &control) {
            show_progress(control.snapshot());
            if (step)
                step(control);
        };
        begin(run_worker(window_, std::move(worker)));
    }

    // "Opération annulée.", the status of a stopped work.
    static QString stopped_text();

private:
    enum class Ending { Done, Failed, Stopped };

    void begin(std::shared_ptr<task::Control> control);
    void finish(Ending ending);
    void report(Ending ending);
    void show_progress(const task::Snapshot &snapshot);
    // The taskbar's state, sent only when it changes.
    void show_on_taskbar(taskbar::State state, int permille);

    QWidget *window_;
    QPointer<QPushButton> button_;
    QProgressBar *bar_ = nullptr;
    taskbar::State taskbar_state_ = taskbar::State::None;
    int taskbar_permille_ = 0;
    int works_started_ = 0;
    QString idle_text_;
    QShortcut *escape_ = nullptr;
    std::shared_ptr<task::Control> control_;
    QList<QPointer<QWidget>> results_;
    QPointer<QWidget> status_;
    QPointer<QWidget> focused_;
    bool from_keyboard_ = false;
    bool button_had_focus_ = false;
};
