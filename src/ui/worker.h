#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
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

namespace detail {
void started();
void ended();
bool window_alive(const QPointer<QWidget> &window);
} // namespace detail

} // namespace worker

// `work` runs on a new daemon thread with the values it captured and returns its result, or
// nothing when it failed (then nothing is posted and `after_post` does not run). `done` gets
// the result on the UI thread; `after_post` runs on the worker right after the posting (the
// history entries that must be written even when the window was closed meanwhile). An
// exception in any of them ends that step quietly.
template <class Result>
void run_worker(QWidget *window, std::function<std::optional<Result>()> work,
                std::function<void(const Result &)> done,
                std::function<void(const Result &)> after_post = {})
{
    QPointer<QWidget> target(window);
    worker::detail::started();
    std::thread([target_in = std::move(target), work_in = std::move(work),
                 done_in = std::move(done), after_post_in = std::move(after_post)]() mutable {
        struct Ending
        {
            ~Ending() { worker::detail::ended(); }
        } ending;
        // The captures move to locals declared after `ending`, so they are destroyed before it:
        // once the count drops, this thread touches nothing of the caller's any more.
        const QPointer<QWidget> target = std::move(target_in);
        const auto work = std::move(work_in);
        const auto done = std::move(done_in);
        const auto after_post = std::move(after_post_in);
        std::shared_ptr<const Result> result;
        try {
            auto outcome = work();
            if (!outcome)
                return;
            result = std::make_shared<const Result>(std::move(*outcome));
        } catch (...) {
            return;
        }
        worker::post_to_ui([target, done, result] {
            if (worker::detail::window_alive(target))
                done(*result);
        });
        if (after_post) {
            try {
                after_post(*result);
            } catch (...) {
            }
        }
    }).detach();
}
