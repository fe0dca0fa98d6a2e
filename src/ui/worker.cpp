/*
 * Queues steps from worker threads onto the UI thread and runs them only while their window is
 * visible. The posting flag sits behind a mutex because workers read it while another thread may
 * clear it. The end of a work goes through post_to_ui, as one action that removes the ticker and
 * then runs the last step.
 */
#include "ui/worker.h"

#include "common/failure.h"
#include "ui/dialogs.h"
#include "ui/tool_window.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <atomic>
#include <mutex>
#include <new>

namespace worker {

namespace {

std::mutex posting_mutex;
bool posting = true;
std::atomic<int> live{0};

} // namespace

void post_to_ui(std::function<void()> action)
{
    // Held until the action is queued, so once stop_posting has returned no thread is still using
    // the application object here.
    std::lock_guard lock(posting_mutex);
    QCoreApplication *app = QCoreApplication::instance();
    if (!posting || !app)
        return;
    QMetaObject::invokeMethod(
        app, [action = std::move(action)] { run_guarded(action); }, Qt::QueuedConnection);
}

void stop_posting()
{
    std::lock_guard lock(posting_mutex);
    posting = false;
}

int live_workers()
{
    return live.load();
}

namespace detail {

void started()
{
    ++live;
}

void ended()
{
    --live;
}

bool window_alive(const QPointer<QWidget> &window)
{
    // A closed window is deleted later: until then it still exists, but is hidden.
    return window && window->isVisible();
}

QPointer<QObject> start_ticker(QWidget *window, std::function<void()> tick)
{
    auto *timer = new QTimer(window);
    timer->setInterval(PROGRESS_INTERVAL_MS);
    QObject::connect(timer, &QTimer::timeout, timer,
                     [window = QPointer<QWidget>(window), tick = std::move(tick)] {
                         if (window_alive(window))
                             run_guarded(tick);
                     });
    timer->start();
    return timer;
}

void post_end(const QPointer<QWidget> &window, const QPointer<QObject> &ticker,
              std::function<void()> step)
{
    post_to_ui([window, ticker, step = std::move(step)] {
        // Deleted on the UI thread, where the timer lives. Without a ticker, or when it died with
        // its window, this deletes null, which does nothing.
        delete ticker.data();
        if (window_alive(window))
            step();
    });
}

void show_failure(QWidget *window, const QString &description)
{
    dialogs::error(window, failure::error_text(description));
}

} // namespace detail

} // namespace worker
