#pragma once

#include "ui/worker.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>

class QPushButton;
class QShortcut;

// The action of a window whose work runs on a worker, and how the user stops it: while the work
// runs the action's button reads "Annuler", and pressing it, or Escape anywhere in the window,
// asks the work to stop. When the work ends, its result is announced to assistive technologies;
// a work started from the keyboard then puts the focus on the result, and a stopped one leaves
// it on the button. The window's handler of that button starts with `cancel()` and returns
// when it answered true. One work at a time per window; other windows are independent.
class LongWork final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LongWork)

public:
    LongWork(QWidget *window, QPushButton *button);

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
            finish();
            step(result);
            report(Ending::Done);
        };
        worker.failed = [this, step = std::move(worker.failed)](const QString &description) {
            finish();
            if (step)
                step(description);
            report(Ending::Other);
        };
        worker.stopped = [this, step = std::move(worker.stopped)] {
            finish();
            if (step)
                step();
            report(Ending::Other);
        };
        begin(run_worker(window_, std::move(worker)));
    }

    // "Opération annulée.", the status of a stopped work.
    static QString stopped_text();

private:
    enum class Ending { Done, Other };

    void begin(std::shared_ptr<task::Control> control);
    void finish();
    void report(Ending ending);

    QWidget *window_;
    QPointer<QPushButton> button_;
    QString idle_text_;
    QShortcut *escape_ = nullptr;
    std::shared_ptr<task::Control> control_;
    QList<QPointer<QWidget>> results_;
    QPointer<QWidget> status_;
    QPointer<QWidget> focused_;
    bool from_keyboard_ = false;
    bool button_had_focus_ = false;
};
