// The network window: a ping's test and the ping monitor.
#include "common/csv_file.h"
#include "store/history.h"
#include "test_support.h"
#include "tools/system/network_tool.h"
#include "tools/system/ping_graph.h"
#include "tools/system/ping_probes.h"
#include "ui/worker.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <utility>

using platform::Os;
using Outcome = platform::RunResult::Outcome;

using test_support::finished;
using test_support::texts_of;

namespace {

using test_support::child;
using test_support::history;

// The widgets are found by object name, so renaming one in the window breaks these tests at run
// time, not when they are built.
QPlainTextEdit *output_of(const QWidget *tool)
{
    return child<QPlainTextEdit>(tool, "output");
}

QPushButton *follow_button_of(const QWidget *tool)
{
    return child<QPushButton>(tool, "follow");
}

QPushButton *test_button_of(const QWidget *tool)
{
    return child<QPushButton>(tool, "test");
}

QLineEdit *host_of(const QWidget *tool)
{
    return child<QLineEdit>(tool, "host");
}

// Holds back fake runs until the test opens it (shared with the worker, which may outlive a
// failed test).
class Gate
{
public:
    // Returns at once if the gate is already open. The predicate also covers spurious wake-ups and
    // an open() that came before the wait.
    void wait()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return open_; });
    }
    // The flag changes under the mutex, so a waiter cannot miss it between its check and its
    // sleep. Notifying after the unlock spares the woken thread a second wait. The gate does not
    // close again, so opening it twice, as the scope guards do, changes nothing.
    void open()
    {
        {
            std::lock_guard lock(mutex_);
            open_ = true;
        }
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool open_ = false;
};

// The monitor's probes as the test tells them: the resolution it scripts, the reports it sends
// through the probe that runs.
struct ScriptedProbes : std::enable_shared_from_this<ScriptedProbes>
{
    // Handed back for whatever host is asked. Its address is the one the log's first line shows in
    // parentheses.
    ping_monitor::Resolved resolved{QStringLiteral("10.0.0.7"), false, {}};
    // When set, a probe still starts but reports its end with this text straight away.
    std::optional<QString> start_failure;
    QStringList resolved_hosts;
    // Turns null by itself when the probe is destroyed. answer() and loss() use it unchecked, so a
    // test must first wait until a probe has started.
    QPointer<ping_monitor::PingProbe> running;
    // Counts failed starts too. Since stopped counts destroyed probes, the two are equal when no
    // scripted probe is left alive.
    int started = 0;
    int stopped = 0;

    // The script must already be owned by a shared_ptr, or shared_from_this() throws. Both
    // functions and each probe hold a share of it, which keeps the script alive when a worker or a
    // window outlasts the test function.
    ping_monitor::Seam seam()
    {
        class Running final : public ping_monitor::PingProbe
        {
        public:
            explicit Running(std::shared_ptr<ScriptedProbes> script) : script(std::move(script)) {}
            // Destroying the probe is how the monitor stops it, so this count is what the tests
            // read as "stopped".
            ~Running() override { ++script->stopped; }
            std::shared_ptr<ScriptedProbes> script;
        };
        return {
            .resolve =
                [self = shared_from_this()](const QString &host) {
                    self->resolved_hosts << host; // the worker's; read once it has ended
                    return self->resolved;
                },
            .start = [self = shared_from_this()](const ping_monitor::Resolved &)
                -> std::unique_ptr<ping_monitor::PingProbe> {
                ++self->started;
                auto probe = std::make_unique<Running>(self);
                // Reports before start has returned, so the window has to cope with an end that
                // arrives before it holds the probe.
                if (self->start_failure)
                    probe->report({ping_monitor::Event::Kind::Ended, 0, *self->start_failure});
                self->running = probe.get();
                return probe;
            },
        };
    }
    // The time counts for an answer; a loss passes 0 merely to fill the field.
    void answer(double ms) { running->report({ping_monitor::Event::Kind::Answer, ms, {}}); }
    void loss() { running->report({ping_monitor::Event::Kind::Loss, 0, {}}); }
};

QStringList lines_of(const QPlainTextEdit *area)
{
    // Splitting an empty area gives one empty line, not an empty list, and a final line break
    // would add an empty last line. A header and four probes therefore make exactly five.
    return area->toPlainText().split(u'\n');
}

// Our children that run the system's ping.
QList<int> ping_children()
{
    // Stays empty on systems other than Linux, so waiting there for the list to be empty ends at
    // once.
    QList<int> found;
#ifdef Q_OS_LINUX
    const QString self = QString::number(QCoreApplication::applicationPid());
    for (const QString &pid : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        // A process may end between the listing and this open; an entry whose stat cannot be read
        // is passed over.
        QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid …"
        const QString text = QString::fromUtf8(stat.readAll());
        // The command name may itself hold spaces or parentheses, so the fields are split after
        // the last one. "812 (ping) S 800 …" leaves "S 800 …": field 0 is the state and field 1
        // the parent, which must be this test program.
        const auto fields = text.mid(text.lastIndexOf(u')') + 2).split(u' ');
        if (text.contains(QStringLiteral("(ping)")) && fields.size() > 1 && fields[1] == self)
            found << pid.toInt();
    }
#endif
    return found;
}

} // namespace

// Tests the network window's two uses, a single ping test and a continuous monitor, which share
// the host field and the output area. Ping tests go through the faked processes, often held at a
// Gate so that the state during a run can be checked; the monitor goes through a Seam whose
// ScriptedProbes resolve, start and report on demand. Results come from workers or as reports
// delivered by the event loop, so they are polled for, while what a click or a close must do at
// once is compared directly. The history is the common witness of what was recorded.
class TestNetworkTool : public test_support::WindowTest
{
    Q_OBJECT

public:
    // Processes are faked for the whole class; monitor_follows_the_loopback takes the fake away
    // for itself because it needs real probes.
    TestNetworkTool() : WindowTest(test_support::WindowTestBed::Processes::Fake) {}

private slots:
    void ping_runs_the_trimmed_host();
    void ping_ignores_an_empty_host();
    void ping_refuses_an_option_data();
    void ping_refuses_an_option();
    void ping_shows_windows_output();
    void ping_failures_are_shown_and_recorded_data();
    void ping_failures_are_shown_and_recorded();
    void ping_answers_enter_and_space();
    void ping_last_to_finish_is_shown();
    void ping_records_after_the_window_closed();

    void monitor_follows_the_loopback();
    void monitor_shows_scripted_probes();
    void monitor_exports_the_probes();
    void monitor_bad_input_data();
    void monitor_bad_input();
    void monitor_asks_for_a_host();
    void monitor_stops_when_the_window_closes();
    void monitor_hears_nothing_from_a_stopped_probe();
    void tester_stops_the_monitor_first();
    void monitor_keeps_its_lines_from_an_earlier_test();
};

void TestNetworkTool::ping_runs_the_trimmed_host()
{
    auto gate = std::make_shared<Gate>();
    // A failed QCOMPARE returns from the function early. Without this guard the worker would then
    // stay blocked at the gate for good.
    const auto opener = qScopeGuard([gate] { gate->open(); });
    bed_->fake->respond = [gate](const platform::Arguments &) {
        gate->wait();
        return finished("PING 127.0.0.1 56(84) bytes of data.\n64 bytes from 127.0.0.1\n");
    };
    auto *tool = open<NetworkTool>(NetworkTool::Outside{
        .os = Os::Other}); // the Windows command and output have a test of their own
    // The window opens with this host filled in; tests that leave the field alone expect it in
    // their commands and entries.
    QCOMPARE(host_of(tool)->text(), QStringLiteral("1.1.1.1"));
    // A tab and a no-break space surround the address, so trimming has to cover more than plain
    // spaces.
    host_of(tool)->setText(QStringLiteral(" \t127.0.0.1\u00a0 "));
    QTest::mouseClick(test_button_of(tool), Qt::LeftButton);
    // The run is still held at the gate, so this text cannot have been replaced by the result yet.
    QCOMPARE(output_of(tool)->toPlainText(), QStringLiteral("Test en cours…"));
    // The button stays enabled during a run: several tests may be under way at once, which
    // ping_last_to_finish_is_shown relies on.
    QVERIFY(test_button_of(tool)->isEnabled());

    gate->open();
    QTRY_COMPARE_WITH_TIMEOUT(
        output_of(tool)->toPlainText(),
        QStringLiteral("PING 127.0.0.1 56(84) bytes of data.\n64 bytes from 127.0.0.1\n"),
        test_support::WORKER_WAIT);
    // Polled on its own, since the output being shown does not prove that the entry is already
    // written.
    QTRY_COMPARE_WITH_TIMEOUT(
        history(), (QList<QStringList>{{QStringLiteral("Ping"), QStringLiteral("127.0.0.1")}}),
        test_support::WORKER_WAIT);
    QCOMPARE(bed_->fake->runs().size(), 1u);
    // The program is the first text and its arguments follow, hence front() for the path and
    // mid(1) for the rest.
    const QStringList run = texts_of(bed_->fake->runs().front());
    // The system's ping by its full path, never the first "ping" in PATH.
    QVERIFY2((QStringList{QStringLiteral("/usr/bin/ping"), QStringLiteral("/bin/ping"),
                          QStringLiteral("/usr/sbin/ping"), QStringLiteral("/sbin/ping")})
                 .contains(run.front()),
             qPrintable(run.front()));
    QCOMPARE(run.mid(1),
             (QStringList{QStringLiteral("-c"), QStringLiteral("4"), QStringLiteral("127.0.0.1")}));
    // The same 20 seconds that the time-out message names; changing the limit means changing that
    // text too.
    QCOMPARE(bed_->fake->limits().front(), std::chrono::milliseconds(20000));
}

void TestNetworkTool::ping_ignores_an_empty_host()
{
    auto *tool = open<NetworkTool>();
    // Text left from before shows that the click does not even clear the area.
    output_of(tool)->setPlainText(QStringLiteral("précédent"));
    // U+3000, the ideographic space, counts as white space, so this host is empty once trimmed.
    host_of(tool)->setText(QStringLiteral("  \u3000 "));
    QTest::mouseClick(test_button_of(tool), Qt::LeftButton);
    // No worker was started, so nothing can arrive later and the checks below need no waiting.
    QCOMPARE(worker::live_workers(), 0);
    QCOMPARE(output_of(tool)->toPlainText(), QStringLiteral("précédent"));
    QVERIFY(bed_->fake->runs().empty());
    QVERIFY(bed_->dialogs.calls.empty());
    QVERIFY(history().isEmpty());
}

void TestNetworkTool::ping_refuses_an_option_data()
{
    QTest::addColumn<Os>("os");
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("warning");
    QTest::addRow("dash") << Os::Other << "  -f 127.0.0.1"
                          << "Adresse invalide : elle ne peut pas commencer par « - ».";
    // The slash is tested with the Windows system, whose ping takes options such as /t.
    QTest::addRow("slash on windows") << Os::Windows << "/t"
                                      << "Adresse invalide : elle ne peut pas commencer par « / ».";
}

void TestNetworkTool::ping_refuses_an_option()
{
    QFETCH(Os, os);
    QFETCH(QString, host);
    QFETCH(QString, warning);
    auto *tool = open<NetworkTool>(NetworkTool::Outside{.os = os});
    host_of(tool)->setText(host);
    QTest::mouseClick(test_button_of(tool), Qt::LeftButton);
    QCOMPARE(bed_->dialogs.texts(), QStringList{warning});
    QCOMPARE(bed_->dialogs.calls.front().kind, dialogs::Kind::Warning);
    // The warning must belong to this window, so that it opens over it and not on its own.
    QCOMPARE(bed_->dialogs.calls.front().owner.data(), tool);
    QCOMPARE(worker::live_workers(), 0);
    QVERIFY(output_of(tool)->toPlainText().isEmpty());
    QVERIFY(bed_->fake->runs().empty());
    QVERIFY(history().isEmpty());
}

void TestNetworkTool::ping_shows_windows_output()
{
    // Bytes as the Windows console writes them, not UTF-8: the expected text below shows \x82 as
    // é, \x87 as ç and \xff as a no-break space. A hex escape takes every hex digit after it, so a
    // letter from a to f right behind one would need a split literal.
    bed_->fake->respond = [](const platform::Arguments &) {
        return finished("\r\nR\x82ponse de 1.1.1.1\xff: octets=32 temps=12 ms TTL=57\r\n"
                        "Paquets\xff: envoy\x82s = 4, re\x87us = 4\r\n");
    };
    auto *tool = open<NetworkTool>(NetworkTool::Outside{.os = Os::Windows});
    QTest::mouseClick(test_button_of(tool), Qt::LeftButton);
    // Four blocks: the empty first line, the reply, the packet line and the empty one after the
    // last line break. The waiting text has a single block, so it cannot end this wait early.
    QTRY_COMPARE_WITH_TIMEOUT(output_of(tool)->document()->blockCount(), 4,
                              test_support::WORKER_WAIT);
    QCOMPARE(output_of(tool)->toPlainText(),
             QStringLiteral("\nRéponse de 1.1.1.1 : octets=32 temps=12 ms TTL=57\n"
                            "Paquets : envoyés = 4, reçus = 4\n"));
    // toPlainText() turns no-break spaces into plain ones, so the comparison above cannot tell
    // them apart. The raw text can, and must hold the two that came in as \xff.
    QCOMPARE(output_of(tool)->document()->toRawText().count(QChar(0xa0)), 2);
    // The Windows ping takes its count with -n, where the other system's takes -c, and is likewise
    // called by its full path.
    QCOMPARE(texts_of(bed_->fake->runs().front()),
             (QStringList{QStringLiteral("C:\\Windows\\System32\\PING.EXE"), QStringLiteral("-n"),
                          QStringLiteral("4"), QStringLiteral("1.1.1.1")}));
    QTRY_COMPARE_WITH_TIMEOUT(
        history(), (QList<QStringList>{{QStringLiteral("Ping"), QStringLiteral("1.1.1.1")}}),
        test_support::WORKER_WAIT);
}

void TestNetworkTool::ping_failures_are_shown_and_recorded_data()
{
    QTest::addColumn<platform::RunResult>("run");
    QTest::addColumn<QString>("text");
    // With nothing on standard output, what ping wrote to standard error is shown as it is.
    QTest::addRow("only standard error")
        << finished("", "ping: nulle-part.invalid: Name or service not known\n")
        << "ping: nulle-part.invalid: Name or service not known\n";
    // A run that did not start has no output, so the system's error is put into the message.
    platform::RunResult missing;
    missing.outcome = Outcome::FailedToStart;
    missing.error = QStringLiteral("No such file or directory");
    QTest::addRow("not startable")
        << missing << "Impossible de lancer la commande ping : No such file or directory";
    // Carries some output from before the time-out. The expected text is the message alone, so
    // that partial output is not shown.
    platform::RunResult stopped = finished("PING nulle-part\n");
    stopped.outcome = Outcome::TimedOut;
    QTest::addRow("time-out") << stopped
                              << "La commande ping n’a pas répondu dans le délai de 20 secondes ; "
                                 "elle a été arrêtée.";
}

void TestNetworkTool::ping_failures_are_shown_and_recorded()
{
    QFETCH(platform::RunResult, run);
    QFETCH(QString, text);
    // The result is copied into the function, because a worker calls it and must not depend on
    // this function's locals.
    bed_->fake->respond = [run](const platform::Arguments &) { return run; };
    auto *tool = open<NetworkTool>();
    host_of(tool)->setText(QStringLiteral("nulle-part.invalid"));
    QTest::mouseClick(test_button_of(tool), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(output_of(tool)->toPlainText(), text, test_support::WORKER_WAIT);
    // A failed ping is recorded like a successful one: the entry notes that the host was tried,
    // not that it answered.
    QTRY_COMPARE_WITH_TIMEOUT(
        history(),
        (QList<QStringList>{{QStringLiteral("Ping"), QStringLiteral("nulle-part.invalid")}}),
        test_support::WORKER_WAIT);
}

void TestNetworkTool::ping_answers_enter_and_space()
{
    auto *tool = open<NetworkTool>();
    // Key handling depends on focus, so the window is activated before its widgets are given it.
    tool->activateWindow();
    host_of(tool)->setFocus();
    // Return in the host field starts a test without going through the button.
    QTest::keyClick(host_of(tool), Qt::Key_Return);
    // Waiting after each key ties every run to one key; if they were all sent first, a total that
    // is too low would not tell which one failed.
    QTRY_COMPARE_WITH_TIMEOUT(bed_->fake->runs().size(), 1u, test_support::WORKER_WAIT);
    test_button_of(tool)->setFocus();
    QTest::keyClick(test_button_of(tool), Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(bed_->fake->runs().size(), 2u, test_support::WORKER_WAIT);
    QTest::keyClick(test_button_of(tool), Qt::Key_Space);
    QTRY_COMPARE_WITH_TIMEOUT(bed_->fake->runs().size(), 3u, test_support::WORKER_WAIT);
    // Enter on the number pad is a key of its own, apart from Return, and carries the keypad
    // modifier.
    QTest::keyClick(test_button_of(tool), Qt::Key_Enter, Qt::KeypadModifier);
    QTRY_COMPARE_WITH_TIMEOUT(bed_->fake->runs().size(), 4u, test_support::WORKER_WAIT);
    // Four tests of the same host give four entries; equal ones are not merged.
    QTRY_COMPARE_WITH_TIMEOUT(history().size(), 4, test_support::WORKER_WAIT);
}

void TestNetworkTool::ping_last_to_finish_is_shown()
{
    auto slow = std::make_shared<Gate>();
    const auto opener = qScopeGuard([slow] { slow->open(); });
    bed_->fake->respond = [slow](const platform::Arguments &arguments) {
        // The host is the last argument of the command, which lets one function answer both tests:
        // the slow host waits at the gate and the fast one passes.
        const QString host = test_support::native_text(arguments.back());
        if (host == u"lent.example")
            slow->wait();
        return finished(host.toUtf8() + " a répondu\n");
    };
    auto *tool = open<NetworkTool>(NetworkTool::Outside{.os = Os::Other}); // output in UTF-8
    host_of(tool)->setText(QStringLiteral("lent.example"));
    QTest::mouseClick(test_button_of(tool), Qt::LeftButton);
    host_of(tool)->setText(QStringLiteral("rapide.example"));
    QTest::mouseClick(test_button_of(tool), Qt::LeftButton);
    // The second test ends first and is shown while the first is still held.
    QTRY_COMPARE_WITH_TIMEOUT(output_of(tool)->toPlainText(),
                              QStringLiteral("rapide.example a répondu\n"),
                              test_support::WORKER_WAIT);
    // The older test now ends last and replaces the newer result: the order of finishing decides,
    // not the order of the clicks.
    slow->open();
    QTRY_COMPARE_WITH_TIMEOUT(output_of(tool)->toPlainText(),
                              QStringLiteral("lent.example a répondu\n"),
                              test_support::WORKER_WAIT);
    // The newest entry comes first. The slow host was clicked first but ended last, so it heads
    // the list: entries are written on finishing.
    QTRY_COMPARE_WITH_TIMEOUT(
        history(),
        (QList<QStringList>{{QStringLiteral("Ping"), QStringLiteral("lent.example")},
                            {QStringLiteral("Ping"), QStringLiteral("rapide.example")}}),
        test_support::WORKER_WAIT);
}

void TestNetworkTool::ping_records_after_the_window_closed()
{
    auto gate = std::make_shared<Gate>();
    const auto opener = qScopeGuard([gate] { gate->open(); });
    bed_->fake->respond = [gate](const platform::Arguments &) {
        gate->wait();
        return finished("fini\n");
    };
    auto *tool = open<NetworkTool>();
    QTest::mouseClick(test_button_of(tool), Qt::LeftButton);
    // The window is destroyed after closing, so the plain pointer must not be used past that
    // point; this one turns null instead and can be watched.
    QPointer<NetworkTool> watched(tool);
    tool->close();
    // The window has to be gone before the gate opens, or the run could end while there is still a
    // window to show it.
    QTRY_VERIFY_WITH_TIMEOUT(watched.isNull(), test_support::WORKER_WAIT);
    gate->open();
    QTRY_COMPARE_WITH_TIMEOUT(
        history(), (QList<QStringList>{{QStringLiteral("Ping"), QStringLiteral("1.1.1.1")}}),
        test_support::WORKER_WAIT);
    // The worker must have ended before the events are processed, so that its completion is
    // already waiting to be run.
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
    QCoreApplication::processEvents(); // the dropped completion runs here without a window
    // and shows nothing: no message, no window, no second entry.
    QVERIFY(bed_->dialogs.calls.empty());
    // Hidden top-level widgets may remain, so visibility is what gets checked, not an empty list.
    const QWidgetList windows = QApplication::topLevelWidgets();
    QVERIFY(std::none_of(windows.begin(), windows.end(),
                         [](const QWidget *window) { return window->isVisible(); }));
    QCOMPARE(history().size(), 1);
}

void TestNetworkTool::monitor_follows_the_loopback()
{
    // The system's probes: ping on Linux, the ICMP API on Windows.
    platform::set_processes(nullptr);
    // No seam is given, so the window uses its real probes. Their timing is not in the test's
    // hands, hence checks on patterns and minimum counts rather than exact lines.
    auto *tool = open<NetworkTool>();
    host_of(tool)->setText(QStringLiteral(" 127.0.0.1 "));
    // The monitor's panel stays hidden until the first following.
    QVERIFY(!tool->findChild<QWidget *>(QStringLiteral("monitor"))->isVisible());
    QTest::mouseClick(follow_button_of(tool), Qt::LeftButton);
    QCOMPARE(follow_button_of(tool)->text(), QStringLiteral("Arrêter"));
    QVERIFY(child<PingGraph>(tool, "graph")->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(tool->probes().size() >= 3, test_support::WORKER_WAIT);
    const QStringList lines = lines_of(output_of(tool));
    // The header gives the host as typed, trimmed, and then its resolved address; for a numeric
    // address the two are the same.
    QCOMPARE(lines.front(), QStringLiteral("Suivi de 127.0.0.1 (127.0.0.1)"));
    // Clock, two spaces, then a time with one decimal, as in "12:34:56  0.1 ms".
    static const QRegularExpression ANSWER(QStringLiteral(R"(^\d\d:\d\d:\d\d  \d+\.\d ms$)"));
    // Skips the header and takes the first three probes; more may have come in since the wait
    // ended.
    for (const QString &line : lines.mid(1, 3))
        QVERIFY2(ANSWER.match(line).hasMatch(), qPrintable(line));
    QVERIFY(tool->findChild<QLabel *>(QStringLiteral("statistics"))
                ->text()
                .startsWith(QStringLiteral("Envoyés : ")));
    QVERIFY(tool->findChild<QLabel *>(QStringLiteral("statistics"))
                ->text()
                .contains(QStringLiteral("Perte : 0.0 %")));
    QVERIFY(tool->findChild<QPushButton *>(QStringLiteral("export"))->isEnabled());
    if (platform::current_os() == Os::Other)
        QCOMPARE(ping_children().size(), 1);
    QTest::mouseClick(follow_button_of(tool), Qt::LeftButton);
    QCOMPARE(follow_button_of(tool)->text(), QStringLiteral("Suivre"));
    QVERIFY(child<PingGraph>(tool, "graph")->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(ping_children().isEmpty(), test_support::WORKER_WAIT);
    // Read after the stop, when the number no longer grows, so that it matches the total written
    // in the entry.
    const auto sent = tool->probes().size();
    QCOMPARE(history(),
             (QList<QStringList>{
                 {QStringLiteral("Ping"),
                  QStringLiteral("Suivi de 127.0.0.1 : %1 envoi(s), 0.0 % de perte").arg(sent)}}));

    // Closing the window while following stops the probes too.
    QTest::mouseClick(follow_button_of(tool), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!tool->probes().empty(), test_support::WORKER_WAIT);
    if (platform::current_os() == Os::Other)
        QCOMPARE(ping_children().size(), 1);
    tool->close();
    QTRY_VERIFY_WITH_TIMEOUT(ping_children().isEmpty(), test_support::WORKER_WAIT);
    // Compared without waiting for it: closing records the second following just as the button
    // recorded the first.
    QCOMPARE(history().size(), 2);
}

void TestNetworkTool::monitor_shows_scripted_probes()
{
    auto script = std::make_shared<ScriptedProbes>();
    auto *tool = open<NetworkTool>(NetworkTool::Outside{.seam = script->seam()});
    host_of(tool)->setText(QStringLiteral("  routeur.maison "));
    QTest::mouseClick(follow_button_of(tool), Qt::LeftButton);
    // The host is resolved on a worker, so the start comes some time after the click. Once it has
    // come, resolved_hosts can be read here without racing that worker.
    QTRY_COMPARE_WITH_TIMEOUT(script->started, 1, test_support::WORKER_WAIT);
    QCOMPARE(script->resolved_hosts, QStringList{QStringLiteral("routeur.maison")});
    // With nothing sent, the loss is 0.0 % rather than a division by zero, and the values that
    // need an answer show a dash.
    QCOMPARE(
        tool->findChild<QLabel *>(QStringLiteral("statistics"))->text(),
        QStringLiteral("Envoyés : 0 · Reçus : 0 · Perte : 0.0 % · Min : — · Moy : — · Max : — · "
                       "Gigue : —"));
    // There is nothing to export until a first probe is in.
    QVERIFY(!tool->findChild<QPushButton *>(QStringLiteral("export"))->isEnabled());
    script->loss();
    script->answer(10);
    script->answer(20.04);
    script->loss();
    // Reports reach the window through the event loop, so the list is waited for instead of being
    // read at once.
    QTRY_COMPARE_WITH_TIMEOUT(tool->probes().size(), std::size_t(4), test_support::WORKER_WAIT);
    // Two losses out of four sent make 50.0 %. The times use the two answers alone: the mean is
    // (10 + 20.04) / 2 = 15.02, shown as 15.0, and the jitter matches their difference, 10.04,
    // shown as 10.0.
    QCOMPARE(tool->findChild<QLabel *>(QStringLiteral("statistics"))->text(),
             QStringLiteral("Envoyés : 4 · Reçus : 2 · Perte : 50.0 % · Min : 10.0 ms · Moy : "
                            "15.0 ms · Max : 20.0 ms · Gigue : 10.0 ms"));
    QStringList lines = lines_of(output_of(tool));
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[0], QStringLiteral("Suivi de routeur.maison (10.0.0.7)"));
    // The clock takes eight characters, as in 12:34:56, and changes from run to run. The header is
    // cut as well, which does no harm as only the lines after it are compared.
    for (auto &line : lines)
        line = line.mid(8); // the clock's part
    QCOMPARE(lines.mid(1), (QStringList{QStringLiteral("  perdu"), QStringLiteral("  10.0 ms"),
                                        QStringLiteral("  20.0 ms"), QStringLiteral("  perdu")}));
    // Losses count in the graph too: it holds four probes, not just the two answers.
    QCOMPARE(child<PingGraph>(tool, "graph")->shown().size(), std::size_t(4));
    QVERIFY(tool->findChild<QPushButton *>(QStringLiteral("export"))->isEnabled());
    // A following is recorded when it stops, not when it starts.
    QVERIFY(history().isEmpty());

    // A report already on its way when the following stops shows nothing.
    script->answer(5);
    QTest::mouseClick(follow_button_of(tool), Qt::LeftButton);
    // The probe is destroyed within the click itself, so no waiting is needed here.
    QCOMPARE(script->stopped, 1);
    QCOMPARE(follow_button_of(tool)->text(), QStringLiteral("Suivre"));
    QVERIFY(child<PingGraph>(tool, "graph")->isVisible());
    // The entry counts 4 probes, without the late answer. With it there would be 5 sent and 40.0 %
    // lost.
    QCOMPARE(history(), (QList<QStringList>{{QStringLiteral("Ping"),
                                             QStringLiteral("Suivi de routeur.maison : 4 envoi(s), "
                                                            "50.0 % de perte")}}));
    // Gives the late report its chance to be delivered; the count after it shows that it was
    // dropped.
    QCoreApplication::processEvents();
    QCOMPARE(tool->probes().size(), std::size_t(4));

    // The next start clears the graph and the statistics.
    QTest::mouseClick(follow_button_of(tool), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(script->started, 2, test_support::WORKER_WAIT);
    QCOMPARE(child<PingGraph>(tool, "graph")->shown().size(), std::size_t(0));
    QVERIFY(tool->findChild<QLabel *>(QStringLiteral("statistics"))
                ->text()
                .startsWith(QStringLiteral("Envoyés : 0 ")));
    tool->follow();
}

void TestNetworkTool::monitor_exports_the_probes()
{
    auto script = std::make_shared<ScriptedProbes>();
    auto *tool = open<NetworkTool>(NetworkTool::Outside{.seam = script->seam()});
    QTest::mouseClick(follow_button_of(tool), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(script->started, 1, test_support::WORKER_WAIT);
    // Three decimals are expected in the file, so 12.25 becomes 12.250; the loss after it leaves
    // its cell empty.
    script->answer(12.25);
    script->loss();
    QTRY_COMPARE_WITH_TIMEOUT(tool->probes().size(), std::size_t(2), test_support::WORKER_WAIT);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("suivi.csv"));
    // Queued as the answer to the save dialog, so it must be there before the export is clicked.
    bed_->dialogs.paths.push_back(path);
    QTest::mouseClick(tool->findChild<QPushButton *>(QStringLiteral("export")), Qt::LeftButton);
    QCOMPARE(bed_->dialogs.count(dialogs::Kind::SaveFile), 1);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // The byte order mark lets spreadsheet programs recognise UTF-8, which the accent in the
    // header needs. The separator is a semicolon and the lines end in CR LF.
    QByteArray expected("\xEF\xBB\xBFHeure;Durée (ms)\r\n");
    // The times come from the real clock, so the expected rows are built from the window's own
    // probes.
    for (const auto &probe : tool->probes())
        expected += csv::iso_date(double(probe.time.toSecsSinceEpoch())) + ';' +
                    (probe.ms ? QByteArray("12.250") : QByteArray()) + "\r\n";
    QCOMPARE(bytes, expected);
    // Those rows rely on the same iso_date as the test's subject may use, so the date's shape, UTC
    // offset included, is checked here independently.
    static const QRegularExpression ROW(
        QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d[+-]\d\d:\d\d;(12\.250)?$)"));
    const auto rows = bytes.split('\n');
    QCOMPARE(rows.size(), 4); // header, two probes, the end after the last CR LF
    // Splitting at LF leaves the CR at the end of each row, which chopped(1) removes before the
    // match.
    for (const auto &row : rows.mid(1, 2))
        QVERIFY2(ROW.match(QString::fromUtf8(row.chopped(1))).hasMatch(), row.constData());
    tool->follow();
}

void TestNetworkTool::monitor_bad_input_data()
{
    // Each row sets one of the two errors and leaves the other empty, so a failed resolution and a
    // failed start are tested apart.
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("resolve_error");
    QTest::addColumn<QString>("start_failure");
    QTest::addColumn<QStringList>("log");
    // Without an address the header is not written, and the error is the only line.
    QTest::addRow("unknown host")
        << QStringLiteral("nulle.part") << QStringLiteral("Name or service not known") << QString()
        << QStringList{QStringLiteral(
               "Impossible de trouver l’adresse de nulle.part : Name or service not known")};
    // The address was found, so the header stays and the failure follows it.
    QTest::addRow("ping does not start")
        << QStringLiteral("exemple.fr") << QString()
        << QStringLiteral("Impossible de lancer la commande ping : No such file or directory")
        << QStringList{
               QStringLiteral("Suivi de exemple.fr (10.0.0.7)"),
               QStringLiteral("Impossible de lancer la commande ping : No such file or directory")};
}

void TestNetworkTool::monitor_bad_input()
{
    QFETCH(QString, host);
    QFETCH(QString, resolve_error);
    QFETCH(QString, start_failure);
    QFETCH(QStringList, log);
    auto script = std::make_shared<ScriptedProbes>();
    script->resolved.error = resolve_error;
    // The option is set only for a real text: once it holds a value, even an empty one, the probe
    // would end at once.
    if (!start_failure.isEmpty())
        script->start_failure = start_failure;
    auto *tool = open<NetworkTool>(NetworkTool::Outside{.seam = script->seam()});
    host_of(tool)->setText(host);
    QTest::mouseClick(follow_button_of(tool), Qt::LeftButton);
    // The failure ends the following by itself, without a second click.
    QTRY_VERIFY_WITH_TIMEOUT(!tool->following(), test_support::WORKER_WAIT);
    QTRY_COMPARE_WITH_TIMEOUT(output_of(tool)->toPlainText(), log.join(u'\n'),
                              test_support::WORKER_WAIT);
    QCOMPARE(follow_button_of(tool)->text(), QStringLiteral("Suivre"));
    QVERIFY(tool->findChild<QWidget *>(QStringLiteral("monitor"))->isVisible());
    // A host that cannot be resolved must not start a probe at all; the other row starts exactly
    // one.
    QCOMPARE(script->started, start_failure.isEmpty() ? 0 : 1);
    // The probe that failed may be destroyed a little after the following has ended, so this is
    // waited for. With an unknown host both counts are 0.
    QTRY_COMPARE_WITH_TIMEOUT(script->stopped, script->started, test_support::WORKER_WAIT);
    // Nothing was sent, so there is no following to record, and the error stays in the output area
    // without a dialog.
    QVERIFY(history().isEmpty());
    QVERIFY(bed_->dialogs.calls.empty());
}

void TestNetworkTool::monitor_stops_when_the_window_closes()
{
    auto script = std::make_shared<ScriptedProbes>();
    auto *tool = open<NetworkTool>(NetworkTool::Outside{.seam = script->seam()});
    host_of(tool)->setText(QStringLiteral("exemple.fr"));
    QTest::mouseClick(follow_button_of(tool), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(script->started, 1, test_support::WORKER_WAIT);
    script->answer(3);
    QTRY_COMPARE_WITH_TIMEOUT(tool->probes().size(), std::size_t(1), test_support::WORKER_WAIT);
    tool->close();
    // Closing must stop the probe and write the entry before close() returns; neither is waited
    // for, and the window is not touched again.
    QCOMPARE(script->stopped, 1);
    QCOMPARE(history(), (QList<QStringList>{{QStringLiteral("Ping"),
                                             QStringLiteral("Suivi de exemple.fr : 1 envoi(s), "
                                                            "0.0 % de perte")}}));
}

void TestNetworkTool::monitor_hears_nothing_from_a_stopped_probe()
{
    // Its thread answers 999 ms until the probe is destroyed, and once more after the stop.
    class Chatty final : public ping_monitor::PingProbe
    {
    public:
        Chatty()
        {
            // The thread starts inside the constructor, so its first reports may come even before
            // start has handed the probe over.
            thread = std::thread([this] {
                while (!stopping.load()) {
                    report({ping_monitor::Event::Kind::Answer, 999, {}});
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                // Sent after the stop was requested, from another thread: the very report that
                // must not reach the next following.
                report({ping_monitor::Event::Kind::Answer, 999, {}});
            });
        }
        ~Chatty() override
        {
            // The flag has to be set before the join, or the loop would not end. Joining here,
            // before the base class is destroyed, keeps report() valid for the thread's last call.
            stopping.store(true);
            thread.join();
        }

    private:
        // Declared before the thread, so it is initialised before the thread can read it. It is
        // atomic because two threads use it.
        std::atomic<bool> stopping{false};
        std::thread thread;
    };
    auto script = std::make_shared<ScriptedProbes>();
    ping_monitor::Seam seam = script->seam();
    // The first following gets the chatty probe, the next one the script's.
    seam.start = [scripted = seam.start, first = true](const ping_monitor::Resolved &target) mutable
        -> std::unique_ptr<ping_monitor::PingProbe> {
        // exchange() returns true on the first call and false on later ones. The chatty probe is
        // not counted by the script, so started becomes 1 at the second following.
        if (std::exchange(first, false))
            return std::make_unique<Chatty>();
        return scripted(target);
    };
    auto *tool = open<NetworkTool>(NetworkTool::Outside{.seam = std::move(seam)});
    QTest::mouseClick(follow_button_of(tool), Qt::LeftButton);
    // Proves that the chatty probe was heard while it ran; otherwise the silence checked later
    // would mean nothing.
    QTRY_VERIFY_WITH_TIMEOUT(!tool->probes().empty(), test_support::WORKER_WAIT);

    // Stopped and started again before the event loop turns.
    QTest::mouseClick(follow_button_of(tool), Qt::LeftButton);
    QTest::mouseClick(follow_button_of(tool), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(script->started, 1, test_support::WORKER_WAIT);
    script->answer(4);
    QTRY_VERIFY_WITH_TIMEOUT(!tool->probes().empty(), test_support::WORKER_WAIT);
    // Lets any stale report arrive before the count; a single 999 ms answer taken in would make it
    // more than 1.
    QCoreApplication::processEvents();
    QCOMPARE(tool->probes().size(), std::size_t(1));
    QCOMPARE(tool->probes().front().ms, std::optional<double>(4));
    QVERIFY(lines_of(output_of(tool)).back().endsWith(QStringLiteral("  4.0 ms")));
    tool->follow();
}

void TestNetworkTool::tester_stops_the_monitor_first()
{
    // Held back until the stop has been checked, so its entry cannot come first.
    auto gate = std::make_shared<Gate>();
    const auto opener = qScopeGuard([gate] { gate->open(); });
    // Plain ASCII: the Windows ping's output is read in the console's code page.
    bed_->fake->respond = [gate](const platform::Arguments &) {
        gate->wait();
        return finished("quatre paquets\n");
    };
    auto script = std::make_shared<ScriptedProbes>();
    auto *tool = open<NetworkTool>(NetworkTool::Outside{.seam = script->seam()});
    QTest::mouseClick(follow_button_of(tool), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(script->started, 1, test_support::WORKER_WAIT);
    script->answer(7);
    QTRY_COMPARE_WITH_TIMEOUT(tool->probes().size(), std::size_t(1), test_support::WORKER_WAIT);
    // Kept to compare after the stop: the figures must stay as they were after this one answer.
    const QString statistics = tool->findChild<QLabel *>(QStringLiteral("statistics"))->text();

    script->answer(8); // already on its way: shown nowhere
    QTest::mouseClick(test_button_of(tool), Qt::LeftButton);
    // Stopped as "Arrêter" stops it: its statistics stay, its entry is written.
    QVERIFY(!tool->following());
    QCOMPARE(script->stopped, 1);
    QCOMPARE(follow_button_of(tool)->text(), QStringLiteral("Suivre"));
    QCOMPARE(tool->findChild<QLabel *>(QStringLiteral("statistics"))->text(), statistics);
    // One probe sent, not two: the pending answer of 8 ms is left out of the entry. The host is
    // the one the window opens with.
    QCOMPARE(history(), (QList<QStringList>{{QStringLiteral("Ping"),
                                             QStringLiteral("Suivi de 1.1.1.1 : 1 envoi(s), "
                                                            "0.0 % de perte")}}));
    QCOMPARE(output_of(tool)->toPlainText(), QStringLiteral("Test en cours…"));
    gate->open();
    QTRY_COMPARE_WITH_TIMEOUT(output_of(tool)->toPlainText(), QStringLiteral("quatre paquets\n"),
                              test_support::WORKER_WAIT);
    // Two entries, the newest first: the ping test ended after the following was recorded, so it
    // is at the front.
    QTRY_COMPARE_WITH_TIMEOUT(history().size(), 2, test_support::WORKER_WAIT);
    QCOMPARE(history().front(), (QStringList{QStringLiteral("Ping"), QStringLiteral("1.1.1.1")}));
    // The waits above ran the event loop, so the pending 8 ms answer had its chance; it joined
    // neither the probes nor the output.
    QCOMPARE(tool->probes().size(), std::size_t(1));
    QCOMPARE(output_of(tool)->toPlainText(), QStringLiteral("quatre paquets\n"));
}

void TestNetworkTool::monitor_keeps_its_lines_from_an_earlier_test()
{
    auto gate = std::make_shared<Gate>();
    const auto opener = qScopeGuard([gate] { gate->open(); });
    bed_->fake->respond = [gate](const platform::Arguments &) {
        gate->wait();
        return finished("quatre paquets\n");
    };
    auto script = std::make_shared<ScriptedProbes>();
    auto *tool = open<NetworkTool>(NetworkTool::Outside{.seam = script->seam()});
    // The opposite order to the test before: the ping is under way when the following starts, and
    // it goes on rather than being cancelled.
    QTest::mouseClick(test_button_of(tool), Qt::LeftButton);
    QTest::mouseClick(follow_button_of(tool), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(script->started, 1, test_support::WORKER_WAIT);
    gate->open();
    // The test that ends while the monitor follows is recorded but not shown over its lines.
    QTRY_COMPARE_WITH_TIMEOUT(
        history(), (QList<QStringList>{{QStringLiteral("Ping"), QStringLiteral("1.1.1.1")}}),
        test_support::WORKER_WAIT);
    // The worker has to end and its completion has to run before the output is checked, or an
    // overwrite could still come after the check.
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
    QCoreApplication::processEvents();
    script->answer(7);
    QTRY_COMPARE_WITH_TIMEOUT(tool->probes().size(), std::size_t(1), test_support::WORKER_WAIT);
    const QStringList lines = lines_of(output_of(tool));
    // The header and one answer. Had the ping's result been shown, the header would have been
    // replaced.
    QCOMPARE(lines.size(), 2);
    QCOMPARE(lines.front(), QStringLiteral("Suivi de 1.1.1.1 (10.0.0.7)"));
    QVERIFY(lines.back().endsWith(QStringLiteral("  7.0 ms")));
    tool->follow();
}

void TestNetworkTool::monitor_asks_for_a_host()
{
    auto script = std::make_shared<ScriptedProbes>();
    // A first following that fails opens the panel and leaves an error in the log, which gives the
    // blank host below something to leave untouched.
    script->resolved.error = QStringLiteral("Name or service not known");
    auto *tool = open<NetworkTool>(NetworkTool::Outside{.seam = script->seam()});
    auto *statistics = tool->findChild<QLabel *>(QStringLiteral("statistics"));
    host_of(tool)->setText(QStringLiteral("nulle.part"));
    QTest::mouseClick(follow_button_of(tool), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!tool->following(), test_support::WORKER_WAIT);
    const QString log = output_of(tool)->toPlainText();

    host_of(tool)->setText(QStringLiteral(" \u3000 "));
    QTest::mouseClick(follow_button_of(tool), Qt::LeftButton);
    QVERIFY(!tool->following());
    QVERIFY(tool->findChild<QWidget *>(QStringLiteral("monitor"))->isVisible());
    // The label of the statistics carries the request, so the log keeps its earlier message and no
    // dialog opens.
    QCOMPARE(statistics->text(), QStringLiteral("Saisissez une adresse ou un nom d’hôte."));
    QCOMPARE(output_of(tool)->toPlainText(), log);
    QCOMPARE(worker::live_workers(), 0);
    // Still the first host alone: the blank one was turned away before any resolution.
    QCOMPARE(script->resolved_hosts, QStringList{QStringLiteral("nulle.part")});
    QVERIFY(bed_->dialogs.calls.empty());
    QVERIFY(history().isEmpty());

    // "Tester" stays silent about it.
    QTest::mouseClick(test_button_of(tool), Qt::LeftButton);
    QCOMPARE(statistics->text(), QStringLiteral("Saisissez une adresse ou un nom d’hôte."));
    QCOMPARE(output_of(tool)->toPlainText(), log);
    QVERIFY(bed_->fake->runs().empty());
}

QTEST_MAIN(TestNetworkTool)
#include "test_network_tool.moc"
