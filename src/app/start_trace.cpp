#include "app/start_trace.h"

#include <QEvent>
#include <QObject>
#include <QTimer>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <utility>

#ifdef _WIN32
#include <windows.h>

#include <psapi.h> // after windows.h, whose types it uses
#else
#include <ctime>
#include <unistd.h>
#endif

namespace start_trace {

namespace {

#ifdef _WIN32

// Milliseconds since the process was created, from its creation time (100 ns units).
double since_creation()
{
    FILETIME created, exited, kernel, user, now;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return -1;
    GetSystemTimePreciseAsFileTime(&now);
    const auto value = [](const FILETIME &time) {
        return (ULONGLONG(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    return double(value(now) - value(created)) / 10'000.0;
}

long resident_kib()
{
    PROCESS_MEMORY_COUNTERS counters{};
    if (!GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters))
        return -1;
    return long(counters.WorkingSetSize / 1024);
}

#else

// Milliseconds since the process was created: its start time in clock ticks since boot
// (/proc/self/stat, field 22) against the boot-time clock. The tick is 10 ms on most systems.
double since_creation()
{
    std::ifstream stat("/proc/self/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto name_end = text.rfind(')');
    if (name_end == std::string::npos)
        return -1;
    // Field 3 (the state) follows the name; field 22 is 19 fields further.
    std::size_t at = name_end + 2;
    for (int field = 3; field < 22 && at != std::string::npos; ++field)
        at = text.find(' ', at) + 1;
    if (at == 0 || at >= text.size())
        return -1;
    const double start_ticks = std::strtod(text.c_str() + at, nullptr);
    timespec now{};
    clock_gettime(CLOCK_BOOTTIME, &now);
    const double now_ms = double(now.tv_sec) * 1000.0 + double(now.tv_nsec) / 1e6;
    return now_ms - start_ticks * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

long resident_kib()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    return -1;
}

#endif

class FirstPaint final : public QObject
{
public:
    FirstPaint(QObject *parent, std::function<void()> later)
        : QObject(parent), later_(std::move(later))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        watched->removeEventFilter(this);
        const bool traced = enabled();
        if (traced) {
            // Handled first, so the line comes once the window's pixels are drawn.
            watched->event(event);
            mark("première peinture");
            std::fprintf(stderr, "[démarrage] mémoire résidente : %ld Kio\n", resident_kib());
            std::fflush(stderr);
        }
        if (later_) {
            // After the whole window is flushed, not within its paint.
            QTimer::singleShot(0, this, [this] {
                later_();
                deleteLater();
            });
        } else {
            deleteLater();
        }
        return traced;
    }

private:
    std::function<void()> later_;
};

} // namespace

bool enabled()
{
    static const bool on = std::getenv("TAVRENDO_START_TRACE") != nullptr;
    return on;
}

void mark(const char *step)
{
    if (!enabled())
        return;
    std::fprintf(stderr, "[démarrage] %8.1f ms  %s\n", since_creation(), step);
    std::fflush(stderr);
}

void watch_first_paint(QWidget *window)
{
    if (enabled())
        window->installEventFilter(new FirstPaint(window, {}));
}

void watch_first_paint(QWidget *window, std::function<void()> later)
{
    window->installEventFilter(new FirstPaint(window, std::move(later)));
}

} // namespace start_trace
