// The ping monitor's processor time, in one process: the ping test window built offscreen
// follows 127.0.0.1 for N seconds (graph, statistics and log updated at each probe), against
// the system's ping alone, started the same way (numeric, -O, LC_ALL=C) for the same time.
// Processor time is user + system of this process (all its threads) and of its reaped children
// (the ping it started), from getrusage. Runs alternate; medians and the ratio are printed.
//
//   bench_ping_monitor [--seconds N] [--runs N]
#include "platform/process.h"
#include "platform/system_programs.h"
#include "store/app_paths.h"
#include "tools/system/network_tool.h"
#include "tools/system/ping_lines.h"
#include "ui/worker.h"

#include "bench_support.h"

#include <QApplication>
#include <QEventLoop>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

double seconds_of(const timeval &t)
{
    return double(t.tv_sec) + double(t.tv_usec) / 1e6;
}

// Processor seconds so far: this process and its reaped children.
double processor_seconds()
{
    rusage self{}, children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    return seconds_of(self.ru_utime) + seconds_of(self.ru_stime) + seconds_of(children.ru_utime) +
           seconds_of(children.ru_stime);
}

void wait_events(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

struct Run
{
    double processor = 0;
    std::size_t probes = 0;
};

Run monitor(int seconds)
{
    auto *tool = new NetworkTool(nullptr);
    tool->show();
    tool->findChild<QLineEdit *>(QStringLiteral("host"))->setText(QStringLiteral("127.0.0.1"));
    wait_events(200);
    const double before = processor_seconds();
    tool->findChild<QPushButton *>(QStringLiteral("follow"))->click();
    wait_events(seconds * 1000);
    tool->close(); // stops the probes: ping is killed and reaped here
    const double after = processor_seconds();
    Run run{after - before, tool->probes().size()};
    delete tool;
    return run;
}

Run ping_alone(int seconds)
{
    const auto os = platform::current_os();
    const auto program = platform::full_program_path(platform::Program::Ping, os, {});
    const double before = processor_seconds();
    bool failed = false;
    {
        // Its lines are read and dropped; the stream's end kills the ping and reaps it.
        auto ping = platform::processes().stream(
            ping_monitor::monitor_arguments(QStringLiteral("127.0.0.1"), os, program),
            {QByteArrayLiteral("LC_ALL=C")},
            {[](const QByteArray &) {},
             [&failed](const QString &message) {
                 failed = !message.isEmpty();
                 if (failed)
                     std::fprintf(stderr, "ping: %s\n", qPrintable(message));
             }});
        wait_events(seconds * 1000);
    }
    if (failed)
        std::exit(1);
    return {processor_seconds() - before, std::size_t(seconds)};
}

using bench::median;

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int seconds = 60, runs = 1;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--seconds") == 0)
            seconds = std::atoi(argv[i + 1]);
        else if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::atoi(argv[i + 1]);
    }
    QApplication app(argc, argv);
    QTemporaryDir data;
    init_paths(data.path().toStdString());
    create_data_dir();

    std::vector<double> followed, alone;
    for (int run = 0; run < runs; ++run) {
        const Run a = monitor(seconds);
        std::printf("monitor    run %d: %.3f s processor over %d s, %zu probes\n", run + 1,
                    a.processor, seconds, a.probes);
        followed.push_back(a.processor);
        const Run b = ping_alone(seconds);
        std::printf("ping alone run %d: %.3f s processor over %d s\n", run + 1, b.processor,
                    seconds);
        alone.push_back(b.processor);
    }
    const double m = median(followed), p = median(alone);
    std::printf("monitor: %.2f %% of one core (limit 1 %%); ping alone: %.3f %%; ratio %.1fx\n",
                100 * m / seconds, 100 * p / seconds, p > 0 ? m / p : 0.0);
    worker::stop_posting();
    return 0;
}
