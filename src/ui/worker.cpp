#include "ui/worker.h"

#include "ui/tool_window.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>
#include <mutex>

namespace worker {

namespace {

std::mutex posting_mutex;
bool posting = true;
std::atomic<int> live{0};

} // namespace

void post_to_ui(std::function<void()> action)
{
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

} // namespace detail

} // namespace worker
