#pragma once

#include "common/failure.h"
#include "common/task_control.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <exception>
#include <functional>
#include <memory>
#include <thread>

// Worker tasks: the slow part of an action runs on a thread of its own, then one completion
// runs on the UI thread, only if the window still exists and is visible.
namespace worker {

// Runs `action` on the UI thread at the next turn of the event loop, unless the program is
// ending (then nothing is posted).
void post_to_ui(std::function<void()> action);

// Stops every later post; called once by main after the event loop has returned.
void stop_posting();

// Workers started and not yet ended. Tests wait for zero so no worker outlives its test.
int live_workers();

// How often the window reads the progress of a running work.
inline constexpr int PROGRESS_INTERVAL_MS = 100;

namespace detail {
void started();
void ended();
bool window_alive(const QPointer<QWidget> &window);
// A timer of `window` that calls `tick` every PROGRESS_INTERVAL_MS while the window lives.
QPointer<QObject> start_ticker(QWidget *window, std::function<void()> tick);
// Posts the end of a work: the ticker goes, then `step` runs if the window is still there.
void post_end(const QPointer<QWidget> &window, const QPointer<QObject> &ticker,
              std::function<void()> step);
// Shows "Erreur : {description}" owned by the window.
void show_failure(QWidget *window, const QString &description);
} // namespace detail

} // namespace worker

// One work and what follows it. Every step but `work` and `after_post` runs on the UI thread,
// and only while the window exists and is visible.
template <class Result> struct Worker
{
    // On the worker thread, with the values it captured: checks the control's stop flag between
    // blocks and entries and raises its counters. Throws to fail; task::Stopped when stopped.
    std::function<Result(const task::Control &)> work;
    // The result.
    std::function<void(const Result &)> done;
    // On the worker, right after `done` is posted: the history entries that must be written even
    // when the window was closed meanwhile. Never runs after a failure or a stop.
    std::function<void(const Result &)> after_post = {};
    // The work threw: the window leaves its busy state; "Erreur : {description}" then shows.
    std::function<void(const QString &description)> failed = {};
    // The work stopped because the control was asked to.
    std::function<void()> stopped = {};
    // Every PROGRESS_INTERVAL_MS while the work runs: the window shows how far it is.
    std::function<void(const task::Control &)> progress = {};
};

// Starts `worker.work` on a new daemon thread and returns its control, whose stop() asks the
// work to end. A stop asked before the work has returned ends it as stopped even when it got to
// its end: nothing of it is then shown or recorded. An exception in `done`, `after_post` or the
// other steps ends that step quietly for the user, with a line in the log.
template <class Result>
std::shared_ptr<task::Control> run_worker(QWidget *window, Worker<Result> worker)
{
    auto control = std::make_shared<task::Control>();
    QPointer<QWidget> target(window);
    QPointer<QObject> ticker;
    if (worker.progress)
        ticker = worker::detail::start_ticker(
            window, [control, progress = worker.progress] { progress(*control); });
    worker::detail::started();
    std::thread([target_in = std::move(target), ticker_in = std::move(ticker), control_in = control,
                 worker_in = std::move(worker)]() mutable {
        struct Ending
        {
            ~Ending() { worker::detail::ended(); }
        } ending;
        // The captures move to locals declared after `ending`, so they are destroyed before it:
        // once the count drops, this thread touches nothing of the caller's any more.
        const QPointer<QWidget> target = std::move(target_in);
        const QPointer<QObject> ticker = std::move(ticker_in);
        const std::shared_ptr<task::Control> control = std::move(control_in);
        const Worker<Result> worker = std::move(worker_in);
        std::shared_ptr<const Result> result;
        std::exception_ptr error;
        try {
            result = std::make_shared<const Result>(worker.work(*control));
        } catch (const task::Stopped &) {
        } catch (...) {
            error = std::current_exception();
            failure::log("worker", error);
        }
        if (error) {
            const QString description = failure::describe(error);
            worker::detail::post_end(target, ticker, [target, failed = worker.failed, description] {
                if (failed)
                    failed(description);
                worker::detail::show_failure(target.data(), description);
            });
            return;
        }
        if (!result || control->stop_requested()) {
            worker::detail::post_end(target, ticker, [stopped = worker.stopped] {
                if (stopped)
                    stopped();
            });
            return;
        }
        worker::detail::post_end(target, ticker, [done = worker.done, result] { done(*result); });
        if (worker.after_post) {
            try {
                worker.after_post(*result);
            } catch (...) {
                failure::log("worker, after posting");
            }
        }
    }).detach();
    return control;
}
