// Long work, in one process, against the state before it could be followed or stopped:
//
//  1. What progress costs: each work run with its control and a reader that takes a snapshot and
//     makes the status text every 100 ms, as the window does, against the same work run without
//     a control (no count, no check: the read loops as they were). 100,000 small files (the
//     large-file search, and the folder comparison of two such trees, which reads every file),
//     and a 1 GiB file (the fingerprint, and the comparison of two 1 GiB files).
//  2. From "Annuler" to the window idle again, through the real windows offscreen: mid-way in a
//     4 GiB fingerprint, and mid-way in the 100,000-file walk of the large-file search and of the
//     folder comparison; beside it, how long the work would still have run.
//  3. The longest wait of the event loop (a 1 ms timer's longest gap) while the two-file
//     comparison reads two equal 1 GiB files, against the comparison done on the UI thread as
//     before.
//
//   bench_long_work [--runs N] [--dir FOLDER] [--keep] [--parts 123]
//
// Part "s" is the first case of part 1 alone (the search of 100,000 small files), the one most
// sensitive to the other loads of a shared machine.
//
// Data under FOLDER (default /tmp/tavrendo-bench-longwork), removed at the end unless --keep.
#include "bench_support.h"
#include "bench_windows.h"
#include "common/task_control.h"
#include "store/app_paths.h"
#include "tools/files/compare/compare_tool.h"
#include "tools/files/compare/file_compare.h"
#include "tools/files/compare/folder_compare_engine.h"
#include "tools/files/compare/folder_compare_tool.h"
#include "tools/files/space/large_files.h"
#include "tools/files/space/large_files_tool.h"
#include "tools/security/fingerprint/fingerprint.h"
#include "tools/security/fingerprint/hash_tool.h"
#include "ui/dialogs.h"
#include "ui/number_field.h"
#include "ui/worker.h"

#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

using bench::cpu_seconds;
using bench::median;
using bench::seconds_since;
using bench::write_random;
using bench::write_sparse;

constexpr std::uint64_t MIB = 1024 * 1024;
constexpr std::uint64_t GIB = 1024 * MIB;

// A window's output area and status line, found by name as a test finds them.
QPlainTextEdit *output_of(QWidget *window)
{
    return window->findChild<QPlainTextEdit *>(QStringLiteral("output"));
}

QLabel *status_of(QWidget *window)
{
    return window->findChild<QLabel *>(QStringLiteral("status"));
}

// 100 folders of 10 sub-folders of 100 small files (1 to 200 bytes, the same in every tree).
void make_tree(const fs::path &root)
{
    const std::string bytes(256, 'q');
    bench::make_tree(root, 7, [&bytes](const fs::path &folder, int i, std::mt19937_64 &generator) {
        std::ofstream(folder / bench::numbered("f", i, ".txt"), std::ios::binary)
            .write(bytes.data(), std::streamsize(1 + generator() % 200));
    });
}

// Reads a running work's control every 100 ms and makes its status text, as the window does.
class Reader
{
public:
    explicit Reader(const task::Control &control)
        : thread_([this, &control] {
              std::unique_lock lock(mutex_);
              while (!ended_) {
                  changed_.wait_for(lock, std::chrono::milliseconds(100));
                  text_ =
                      task::progress_text(QStringLiteral("Analyse en cours…"), control.snapshot());
              }
          })
    {
    }
    ~Reader()
    {
        {
            std::lock_guard lock(mutex_);
            ended_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool ended_ = false;
    QString text_;
    std::thread thread_;
};

using Work = std::function<void(const task::Control *control)>;

void progress_cost(const char *name, const Work &work, int runs)
{
    const std::function<void()> without = [&] { work(nullptr); };
    const std::function<void()> with = [&] {
        task::Control control;
        Reader reader(control);
        work(&control);
    };
    without(); // warm both
    with();
    std::vector<double> before, after, before_cpu, after_cpu;
    for (int i = 0; i < runs; ++i) {
        // Alternating, each first in turn.
        for (int j = 0; j < 2; ++j) {
            const bool progress = (i + j) % 2;
            const double cpu = cpu_seconds();
            const auto start = Clock::now();
            (progress ? with : without)();
            (progress ? after : before).push_back(seconds_since(start));
            (progress ? after_cpu : before_cpu).push_back(cpu_seconds() - cpu);
        }
    }
    const double a = median(before), b = median(after);
    const double ac = median(before_cpu), bc = median(after_cpu);
    std::printf("%s\n  before (no control)      %8.3f s (cpu %7.3f s)\n"
                "  with progress and stop   %8.3f s (cpu %7.3f s)\n"
                "  ratio %.4f (%+.2f %%), processor time %.4f (%+.2f %%)\n",
                name, a, ac, b, bc, b / a, (b / a - 1) * 100, bc / ac, (bc / ac - 1) * 100);
    std::fflush(stdout);
}

// Runs the event loop until `ready`, checking every millisecond.
double wait_until(const std::function<bool()> &ready, int limit_ms = 600000)
{
    QElapsedTimer elapsed;
    elapsed.start();
    if (ready())
        return 0;
    QEventLoop loop;
    QTimer poll;
    poll.setTimerType(Qt::PreciseTimer);
    poll.setInterval(1);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (ready() || elapsed.elapsed() > limit_ms)
            loop.quit();
    });
    poll.start();
    loop.exec();
    return double(elapsed.nsecsElapsed()) / 1e9;
}

// Counts of the running work, as the observer sees them.
std::atomic<std::uint64_t> seen_files{0}, seen_bytes{0};

struct Stop
{
    const char *name;
    std::function<QWidget *()> open; // a new window, its fields filled
    std::function<QPushButton *(QWidget *)> button;
    std::function<bool()> mid_way;        // when to press "Annuler"
    std::function<bool(QWidget *)> idle;  // stopped and idle again
    std::function<bool(QWidget *)> ended; // ended normally
};

void stop_latency(const Stop &stop, int runs)
{
    std::vector<double> latencies, remaining;
    for (int i = 0; i < runs; ++i) {
        for (bool press : {true, false}) {
            QWidget *window = stop.open();
            window->show();
            seen_files = 0;
            seen_bytes = 0;
            QPushButton *button = stop.button(window);
            button->click();
            wait_until(stop.mid_way);
            if (press) {
                const auto start = Clock::now();
                button->click();
                wait_until([&] { return stop.idle(window); });
                latencies.push_back(seconds_since(start));
            } else {
                const auto start = Clock::now();
                wait_until([&] { return stop.ended(window); });
                remaining.push_back(seconds_since(start));
            }
            wait_until([] { return worker::live_workers() == 0; });
            delete window;
        }
    }
    std::sort(latencies.begin(), latencies.end());
    std::printf("%s\n  from \"Annuler\" to idle: median %6.1f ms, longest %6.1f ms\n"
                "  not stopped, the work would still run: median %8.1f ms\n",
                stop.name, median(latencies) * 1000, latencies.back() * 1000,
                median(remaining) * 1000);
    std::fflush(stdout);
}

// The longest gap between two ticks of a 1 ms timer while `run` goes on, until `finished`.
double longest_gap(const std::function<void()> &run, const std::function<bool()> &finished)
{
    QElapsedTimer clock;
    clock.start();
    qint64 last = clock.nsecsElapsed(), longest = 0;
    QTimer tick;
    tick.setTimerType(Qt::PreciseTimer);
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    tick.start();
    QTimer::singleShot(5, run);
    wait_until(finished);
    tick.stop();
    longest = std::max(longest, clock.nsecsElapsed() - last);
    return double(longest) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    std::string parts = "123";
    const auto [runs, dir, keep] = bench::folder_run(argc, argv, "/tmp/tavrendo-bench-longwork",
                                                     [&](const std::string &argument, int &i) {
                                                         if (argument != "--parts" || i + 1 >= argc)
                                                             return false;
                                                         parts = argv[++i];
                                                         return true;
                                                     });
    bench::prefer_offscreen();
    QApplication app(argc, argv);
    fs::create_directories(dir / "root" / "data");
    init_paths(dir / "root");
    dialogs::set_handler([](const dialogs::Call &) { return dialogs::Answer{}; });

    const fs::path tree_a = dir / "arbre-a", tree_b = dir / "arbre-b";
    const fs::path one = dir / "un-gio.bin", other = dir / "un-gio-bis.bin";
    const fs::path four = dir / "quatre-gio.bin";
    // Only the data of the parts asked for.
    auto asked = [&parts](const char *any) {
        return parts.find_first_of(any) != std::string::npos;
    };
    if (asked("12s"))
        make_tree(tree_a);
    if (asked("12"))
        make_tree(tree_b);
    if (asked("13")) {
        write_random(one, GIB, 1);
        write_random(other, GIB, 1);
    }
    if (asked("2"))
        write_sparse(four, 4 * GIB);
    std::printf("runs: %d, alternating, medians\n\n", runs);

    if (parts.find('s') != std::string::npos)
        progress_cost(
            "large-file search, 100,000 small files",
            [&](const task::Control *c) {
                files::find_large_files(tree_a, 100 * MIB, platform::current_os(),
                                        tree::native_walk(), c);
            },
            5 * runs);
    if (parts.find('1') != std::string::npos) {
        std::printf("1. What progress costs (goal: at most 2 %%)\n");
        progress_cost(
            "large-file search, 100,000 small files",
            [&](const task::Control *c) {
                files::find_large_files(tree_a, 100 * MIB, platform::current_os(),
                                        tree::native_walk(), c);
            },
            5 * runs); // a tenth of a second each: more runs for the same steadiness
        progress_cost(
            "folder comparison, 2 x 100,000 small files (all read)",
            [&](const task::Control *c) {
                folder_compare::work(tree_a, tree_b, tree::native_walk(), c);
            },
            runs);
        progress_cost(
            "fingerprint, 1 GiB", [&](const task::Control *c) { fingerprint::fingerprint(one, c); },
            runs);
        progress_cost(
            "two-file comparison, 2 x 1 GiB",
            [&](const task::Control *c) { files::compare_files(one, other, {}, c); }, runs);
    }
    if (parts.find('2') != std::string::npos) {
        std::printf("\n2. From \"Annuler\" to the window idle (goal: at most 100 ms)\n");
        task::Control::set_observer([](const task::Control &control) {
            const task::Snapshot seen = control.snapshot();
            seen_files = seen.files;
            seen_bytes = seen.bytes;
        });
        const int stop_runs = std::max(runs, 9);
        stop_latency(
            {"fingerprint, mid-way in a 4 GiB file",
             [&] {
                 auto *tool = new HashTool(nullptr);
                 tool->findChild<QLineEdit *>(QStringLiteral("path"))
                     ->setText(QString::fromStdString(four.string()));
                 return tool;
             },
             [](QWidget *w) { return w->findChild<QPushButton *>(QStringLiteral("calculate")); },
             [] { return seen_bytes >= 2 * GIB; },
             [](QWidget *w) {
                 return output_of(w)->toPlainText() == QStringLiteral("Opération annulée.");
             },
             [](QWidget *w) {
                 return output_of(w)->toPlainText().startsWith(QStringLiteral("Fichier"));
             }},
            stop_runs);
        stop_latency(
            {"large-file search, mid-way in a 100,000-file walk",
             [&] {
                 auto *tool = new LargeFilesTool(nullptr);
                 tool->findChild<QLineEdit *>(QStringLiteral("folder"))
                     ->setText(QString::fromStdString(tree_a.string()));
                 return tool;
             },
             [](QWidget *w) { return w->findChild<QPushButton *>(QStringLiteral("scan")); },
             [] { return seen_files >= 50000; },
             [](QWidget *w) {
                 return status_of(w)->text() == QStringLiteral("Opération annulée.");
             },
             [](QWidget *w) { return status_of(w)->text().contains(QStringLiteral("trouvé")); }},
            stop_runs);
        stop_latency(
            {"folder comparison, mid-way in the walk of A (100,000 files)",
             [&] {
                 auto *tool = new FolderCompareTool(nullptr);
                 tool->findChild<QLineEdit *>(QStringLiteral("folder_a"))
                     ->setText(QString::fromStdString(tree_a.string()));
                 tool->findChild<QLineEdit *>(QStringLiteral("folder_b"))
                     ->setText(QString::fromStdString(tree_b.string()));
                 return tool;
             },
             [](QWidget *w) { return w->findChild<QPushButton *>(QStringLiteral("compare")); },
             [] { return seen_files >= 50000; },
             [](QWidget *w) {
                 return status_of(w)->text() == QStringLiteral("Opération annulée.");
             },
             [](QWidget *w) { return status_of(w)->text().contains(QStringLiteral("identique")); }},
            stop_runs);
        task::Control::set_observer({});
    }
    if (parts.find('3') != std::string::npos) {
        std::printf("\n3. Longest wait of the event loop, two equal 1 GiB files (goal: none over "
                    "50 ms)\n");
        std::vector<double> worker_gaps, before_gaps;
        for (int i = 0; i < std::max(3, runs / 2); ++i) {
            auto *tool = new CompareTool(nullptr);
            tool->show();
            tool->findChild<QLineEdit *>(QStringLiteral("a"))
                ->setText(QString::fromStdString(one.string()));
            tool->findChild<QLineEdit *>(QStringLiteral("b"))
                ->setText(QString::fromStdString(other.string()));
            auto *button = tool->findChild<QPushButton *>(QStringLiteral("compare"));
            worker_gaps.push_back(longest_gap(
                [button] { button->click(); },
                [tool] {
                    return tool->findChild<QLabel *>(QStringLiteral("result"))->text() ==
                           QStringLiteral("FICHIERS IDENTIQUES");
                }));
            wait_until([] { return worker::live_workers() == 0; });
            delete tool;
            // Before: the same comparison inside the button handler, on the UI thread.
            bool done = false;
            before_gaps.push_back(longest_gap(
                [&] {
                    done = files::compare_files(one, other, [](const fs::path &file) {
                               return CompareTool::digest(file);
                           }) == files::Verdict::Identical;
                },
                [&] { return done; }));
        }
        std::printf("  on its worker now   median %7.1f ms, longest %7.1f ms\n"
                    "  on the UI thread    median %7.1f ms, longest %7.1f ms (before)\n",
                    median(worker_gaps), *std::max_element(worker_gaps.begin(), worker_gaps.end()),
                    median(before_gaps), *std::max_element(before_gaps.begin(), before_gaps.end()));
    }

    if (!keep)
        fs::remove_all(dir);
    return 0;
}
