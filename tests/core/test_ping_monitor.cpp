// The ping monitor: parsing each answer, the statistics, the graph's scale and the CSV rows.
#include "common/csv_file.h"
#include "fixtures.h"
#include "platform/process.h"
#include "tools/system/ping_csv.h"
#include "tools/system/ping_lines.h"
#include "tools/system/ping_statistics.h"

#include <QtTest>

#include <cmath>
#include <optional>

using platform::Os;
using namespace Qt::StringLiterals;

using test_support::texts_of;

// Handed to full_program_path in monitor_arguments. It is built before main runs, so before an
// application object exists: what it calls must not depend on one.
const platform::SystemFolders FOLDERS = test_support::other_user_folders();

// Qt Test pairs a slot with the `_data` slot of the same name and runs it once per row. Rename one
// and the other must follow, or QFETCH finds no columns.
class TestPingMonitor : public QObject
{
    Q_OBJECT

private slots:
    void monitor_statistics_data();
    void monitor_statistics();
    void monitor_probe_line_and_history();
    void monitor_parses_ping_lines_data();
    void monitor_parses_ping_lines();
    void monitor_reports_each_probe_once();
    void monitor_scale_data();
    void monitor_scale();
    void monitor_csv_rows();
    void monitor_arguments_data();
    void monitor_arguments();

#ifdef _WIN32
#else
#endif
};

#ifdef _WIN32
#else
#endif

namespace {

// Scripted probe rows: NaN for a lost probe.
std::vector<ping_monitor::Probe> probes_of(const QList<double> &times)
{
    // All probes carry the same local time, so the expected texts can hold 14:07:09 whatever the
    // machine's time zone. The NaN is turned into an empty optional here, because the code under
    // test tells a loss by the missing value.
    std::vector<ping_monitor::Probe> probes;
    for (const double ms : times)
        probes.push_back({QDateTime(QDate(2025, 3, 5), QTime(14, 7, 9)),
                          std::isnan(ms) ? std::nullopt : std::optional<double>(ms)});
    return probes;
}

} // namespace

void TestPingMonitor::monitor_statistics_data()
{
    QTest::addColumn<QList<double>>("times");
    QTest::addColumn<QString>("text");
    // NaN equals nothing, not even itself, so probes_of has to find it with std::isnan and not by
    // a comparison.
    const double lost = qQNaN();
    // With no probe the loss rate would be 0 / 0: it must read 0.0 %, and the values that need an
    // answer show a dash.
    QTest::addRow("nothing sent")
        << QList<double>{}
        << u"Envoyés : 0 · Reçus : 0 · Perte : 0.0 % · Min : — · Moy : — · "
           u"Max : — · Gigue : —"_s;
    // Losses count as sent. Without one answer the times stay dashes, since 0.0 ms would look like
    // a very fast reply.
    QTest::addRow("only losses")
        << QList<double>{lost, lost}
        << u"Envoyés : 2 · Reçus : 0 · Perte : 100.0 % · Min : — · Moy : — · "
           u"Max : — · Gigue : —"_s;
    QTest::addRow("one answer: no jitter yet")
        << QList<double>{12.34}
        << u"Envoyés : 1 · Reçus : 1 · Perte : 0.0 % · Min : 12.3 ms · Moy : 12.3 ms · "
           u"Max : 12.3 ms · Gigue : —"_s;
    // Jitter between consecutive answers, the losses between them skipped: |20-10|, |15-20|.
    QTest::addRow("losses first and last")
        << QList<double>{lost, 10, lost, 20, 15, lost}
        << u"Envoyés : 6 · Reçus : 3 · Perte : 50.0 % · Min : 10.0 ms · Moy : 15.0 ms · "
           u"Max : 20.0 ms · Gigue : 7.5 ms"_s;
    // Rounding comes last, on the finished figures. The mean is 0.19 / 3 = 0.063, shown as 0.1;
    // the jitter is (0.007 + 0.041) / 2 = 0.024, shown as 0.0. Taken from the rounded times 0.0,
    // 0.1 and 0.1 the jitter would be 0.05 instead.
    QTest::addRow("rounding to one decimal")
        << QList<double>{0.045, 0.052, 0.093}
        << u"Envoyés : 3 · Reçus : 3 · Perte : 0.0 % · Min : 0.0 ms · Moy : 0.1 ms · "
           u"Max : 0.1 ms · Gigue : 0.0 ms"_s;
    // The mean divides by the two answers, not by the three probes: (1 + 3) / 2 = 2. The jitter
    // has a single pair, |3 - 1|, which reaches across the loss.
    QTest::addRow("a third lost") << QList<double>{1, lost, 3}
                                  << u"Envoyés : 3 · Reçus : 2 · Perte : 33.3 % · Min : 1.0 ms · "
                                     u"Moy : 2.0 ms · Max : 3.0 ms · Gigue : 2.0 ms"_s;
}

void TestPingMonitor::monitor_statistics()
{
    QFETCH(QList<double>, times);
    QFETCH(QString, text);
    QCOMPARE(ping_monitor::statistics_text(ping_monitor::statistics(probes_of(times))), text);
}

void TestPingMonitor::monitor_probe_line_and_history()
{
    // The loss comes first, so the history line below must count it as sent: 1 of 3 gives 33.3 %.
    const auto probes = probes_of({qQNaN(), 12.345, 8});
    QCOMPARE(ping_monitor::probe_line(probes[0]), u"14:07:09  perdu"_s);
    QCOMPARE(ping_monitor::probe_line(probes[1]), u"14:07:09  12.3 ms"_s);
    QCOMPARE(ping_monitor::first_line(u"localhost"_s, u"::1"_s), u"Suivi de localhost (::1)"_s);
    QCOMPARE(ping_monitor::history_detail(u"exemple.fr"_s, ping_monitor::statistics(probes)),
             u"Suivi de exemple.fr : 3 envoi(s), 33.3 % de perte"_s);
}

void TestPingMonitor::monitor_parses_ping_lines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("kind"); // -1 nothing, 0 answer, 1 loss
    QTest::addColumn<int>("sequence");
    QTest::addColumn<double>("ms");
    QTest::addRow("IPv4 answer") << u"64 bytes from 127.0.0.1: icmp_seq=1 ttl=64 time=0.093 ms"_s
                                 << 0 << 1 << 0.093;
    QTest::addRow("IPv6 answer") << u"64 bytes from ::1: icmp_seq=12 ttl=64 time=0.159 ms"_s << 0
                                 << 12 << 0.159;
    QTest::addRow("IPv6 link-local answer")
        << u"64 bytes from fe80::1%eth0: icmp_seq=3 ttl=64 time=1.02 ms"_s << 0 << 3 << 1.02;
    QTest::addRow("whole milliseconds")
        << u"64 bytes from 93.184.216.34: icmp_seq=7 ttl=56 time=112 ms"_s << 0 << 7 << 112.0;
    // Zero is a real sequence number here, so it cannot serve as the mark for "none".
    QTest::addRow("the other systems' sequence from zero")
        << u"64 bytes from 1.1.1.1: icmp_seq=0 ttl=57 time=14.201 ms"_s << 0 << 0 << 14.201;
    // A duplicate has a valid time and number, yet must give nothing: its probe was already
    // answered, and counting it again would falsify the statistics.
    QTest::addRow("duplicate") << u"64 bytes from 127.0.0.1: icmp_seq=2 ttl=64 time=0.1 ms (DUP!)"_s
                               << -1 << -1 << 0.0;
    QTest::addRow("no answer yet") << u"no answer yet for icmp_seq=4"_s << 1 << 4 << 0.0;
    // This form has a blank after icmp_seq where the others have an equals sign; the number must
    // be found in both.
    QTest::addRow("timeout elsewhere") << u"Request timeout for icmp_seq 9"_s << 1 << 9 << 0.0;
    // The address is that of the machine reporting the problem, not of the target, and the line
    // has no time. It counts as a loss of the numbered probe.
    QTest::addRow("host unreachable")
        << u"From 192.168.1.20 icmp_seq=5 Destination Host Unreachable"_s << 1 << 5 << 0.0;
    QTest::addRow("IPv6 unreachable")
        << u"From fe80::1%eth0 icmp_seq=2 Destination unreachable: Address unreachable"_s << 1 << 2
        << 0.0;
    QTest::addRow("header") << u"PING 127.0.0.1 (127.0.0.1) 56(84) bytes of data."_s << -1 << -1
                            << 0.0;
    QTest::addRow("summary") << u"rtt min/avg/max/mdev = 0.052/0.072/0.093/0.020 ms"_s << -1 << -1
                             << 0.0;
    QTest::addRow("empty") << QString() << -1 << -1 << 0.0;
}

void TestPingMonitor::monitor_parses_ping_lines()
{
    QFETCH(QString, line);
    QFETCH(int, kind);
    QFETCH(int, sequence);
    QFETCH(double, ms);
    const auto parsed = ping_monitor::parse_line(line);
    // For the rows of kind -1 the test ends after this check, so their sequence and ms columns are
    // mere fillers.
    QCOMPARE(parsed.has_value(), kind >= 0);
    if (!parsed)
        return;
    // The column holds plain numbers, so this relies on the order of the enumerators: the answer
    // must stay 0 and the loss 1.
    QCOMPARE(int(parsed->kind), kind);
    QCOMPARE(parsed->sequence, sequence);
    // A loss must carry exactly 0.0: QCOMPARE's tolerance for doubles is relative and leaves no
    // room around zero.
    QCOMPARE(parsed->ms, ms);
}

void TestPingMonitor::monitor_reports_each_probe_once()
{
    QStringList seen;
    // The reader calls back from within feed, so `seen` is complete once the loop ends. It is
    // declared before the reader and therefore outlives it.
    ping_monitor::LineReader reader([&seen](const ping_monitor::Event &event) {
        seen << (event.kind == ping_monitor::Event::Kind::Answer ? QString::number(event.ms)
                                                                 : u"perdu"_s);
    });
    // Seven lines give four events: the header none, probe 1 its answer, probes 2 and 3 one loss
    // each, probe 4 its answer. Whatever comes second for a number is dropped, be it a late answer
    // or another loss.
    for (const auto &line : {
             u"PING 10.0.0.1 (10.0.0.1) 56(84) bytes of data."_s,
             u"64 bytes from 10.0.0.1: icmp_seq=1 ttl=64 time=5.5 ms"_s,
             u"no answer yet for icmp_seq=2"_s,
             u"64 bytes from 10.0.0.1: icmp_seq=2 ttl=64 time=1500 ms"_s, // late: already lost
             u"From 10.0.0.1 icmp_seq=3 Destination Host Unreachable"_s,
             u"no answer yet for icmp_seq=3"_s,
             u"64 bytes from 10.0.0.1: icmp_seq=4 ttl=64 time=6 ms"_s,
         })
        reader.feed(line);
    QCOMPARE(seen, (QStringList{u"5.5"_s, u"perdu"_s, u"perdu"_s, u"6"_s}));
}

void TestPingMonitor::monitor_scale_data()
{
    QTest::addColumn<double>("largest");
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("top");
    // Even with nothing measured the scale has one step of height, so a graph can divide by its
    // top.
    QTest::addRow("nothing yet") << 0.0 << 0.05 << 0.05;
    QTest::addRow("loopback") << 0.093 << 0.05 << 0.1;
    QTest::addRow("on a step") << 20.0 << 5.0 << 20.0;
    // The top is the first multiple of the step that reaches the largest value. At 20 four steps
    // of 5 suffice; 21 would need five of them, so the step grows to 10 and the top becomes 30.
    QTest::addRow("just above") << 21.0 << 10.0 << 30.0;
    QTest::addRow("far") << 312.0 << 100.0 << 400.0;
}

void TestPingMonitor::monitor_scale()
{
    QFETCH(double, largest);
    QFETCH(double, step);
    QFETCH(double, top);
    const auto scale = ping_monitor::scale_for(largest);
    // The tolerance is absolute, because a multiple of 0.05 need not be the exact double the row
    // holds.
    QVERIFY2(qAbs(scale.step - step) < 1e-9, qPrintable(QString::number(scale.step)));
    QVERIFY2(qAbs(scale.top - top) < 1e-9, qPrintable(QString::number(scale.top)));
}

void TestPingMonitor::monitor_csv_rows()
{
    QByteArray out;
    const auto probes = probes_of({12.5, qQNaN()});
    for (const auto &probe : probes) {
        ping_monitor::append_csv_row(out, probe);
        // append_csv_row writes no line end; adding it is the caller's part.
        out.append("\r\n");
    }
    // Only the beginning is fixed as text. Whatever iso_date writes after the seconds is taken
    // over as it is into the expected rows.
    const QByteArray time = csv::iso_date(double(probes[0].time.toSecsSinceEpoch()));
    QVERIFY(time.startsWith("2025-03-05T14:07:09"));
    // A loss keeps its separator and leaves the field empty, so the row still has two columns.
    QCOMPARE(out, time + ";12.500\r\n" + time + ";\r\n");
    QCOMPARE(ping_monitor::csv_header(), QByteArray("Heure;Durée (ms)"));
}

void TestPingMonitor::monitor_arguments_data()
{
    QTest::addColumn<Os>("os");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<QStringList>("expected");
    // With both paths present /usr/bin wins. Linux's -O makes ping print the "no answer yet" lines
    // from which losses are read; -n keeps it from looking up names.
    QTest::addRow("Linux, merged /usr")
        << Os::Other << u"127.0.0.1"_s << QStringList{u"/usr/bin/ping"_s, u"/bin/ping"_s}
        << QStringList{u"/usr/bin/ping"_s, u"-n"_s, u"-O"_s, u"127.0.0.1"_s};
    QTest::addRow("Linux, /bin only, IPv6")
        << Os::Other << u"::1"_s << QStringList{u"/bin/ping"_s}
        << QStringList{u"/bin/ping"_s, u"-n"_s, u"-O"_s, u"::1"_s};
    QTest::addRow("macOS, /sbin") << Os::MacOS << u"1.1.1.1"_s << QStringList{u"/sbin/ping"_s}
                                  << QStringList{u"/sbin/ping"_s, u"-n"_s, u"1.1.1.1"_s};
    // Never PATH's search: the start then fails with the system's message.
    QTest::addRow("none installed")
        << Os::Other << u"127.0.0.1"_s << QStringList{}
        << QStringList{u"/usr/bin/ping"_s, u"-n"_s, u"-O"_s, u"127.0.0.1"_s};
}

void TestPingMonitor::monitor_arguments()
{
    QFETCH(Os, os);
    QFETCH(QString, address);
    QFETCH(QStringList, installed);
    QFETCH(QStringList, expected);
    // The lambda stands in for the look at the disk, so the result depends on the row and not on
    // where this machine keeps ping.
    const auto program = platform::full_program_path(
        platform::Program::Ping, os, FOLDERS, [&installed](const platform::NativeString &path) {
            return installed.contains(texts_of({path}).front());
        });
    QCOMPARE(texts_of(ping_monitor::monitor_arguments(address, os, program)), expected);
}

QTEST_GUILESS_MAIN(TestPingMonitor)
#include "test_ping_monitor.moc"
