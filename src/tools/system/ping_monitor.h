#pragma once

#include "platform/os.h"
#include "platform/process.h"

#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The ping monitor: one probe a second to one host until stopped, its statistics, its log lines
// and its export. The probes come through a seam, so tests script them.
namespace ping_monitor {

// One probe: when it went out, and its round trip in milliseconds, or nothing when it was lost.
struct Probe
{
    QDateTime time;
    std::optional<double> ms;
};

struct Statistics
{
    int sent = 0;
    int received = 0;
    double loss_percent = 0;
    std::optional<double> min, avg, max;
    // Mean absolute difference between consecutive answers; needs two answers.
    std::optional<double> jitter;
};

Statistics statistics(const std::vector<Probe> &probes);
// "Envoyés : 3 · Reçus : 2 · Perte : 33.3 % · Min : 1.0 ms · …", "—" for a time not known yet.
QString statistics_text(const Statistics &stats);
// "14:07:09  12.3 ms" or "14:07:09  perdu".
QString probe_line(const Probe &probe);
// "Suivi de {host} ({address})"
QString first_line(const QString &host, const QString &address);
// The history detail: "Suivi de {host} : {n} envoi(s), {p} % de perte".
QString history_detail(const QString &host, const Statistics &stats);

// The graph's vertical scale: a round step (1, 2 or 5 times a power of ten) and the top, a
// multiple of it, at or above the largest time; about four steps.
struct Scale
{
    double step = 1;
    double top = 1;
};
Scale scale_for(double largest_ms);

// "Heure;Durée (ms)" and one row per probe: ISO 8601 time with the local offset, the time in
// milliseconds, empty for a lost probe.
QByteArray csv_header();
void append_csv_row(QByteArray &out, const Probe &probe);

// What one line of the system's ping says about a probe: an answer with its time, or a loss
// (no answer before the next probe, an unreachable host, a timeout). Nothing for other lines.
struct PingLine
{
    enum class Kind { Answer, Loss };
    Kind kind = Kind::Answer;
    int sequence = -1;
    double ms = 0;
};
std::optional<PingLine> parse_line(QStringView line);

// The long-running ping for one address: numeric, one probe a second, each loss reported.
platform::Arguments monitor_arguments(const QString &address, platform::Os os,
                                      const platform::NativeString &program);

// The host, resolved once: its first address as text, or the system's message.
struct Resolved
{
    QString address;
    bool ipv6 = false;
    QString error; // empty when resolved
};
Resolved resolve(const QString &host);

// What the probes report, on any thread.
struct Event
{
    enum class Kind { Answer, Loss, Ended };
    Kind kind = Kind::Loss;
    double ms = 0;
    QString message; // Ended: why, in the system's words
};
using Report = std::function<void(const Event &)>;

// One following: probes go out while it lives, and each is told by a signal on the thread the
// object lives on. Its own threads hand their events to it, not to its receivers, so destroying
// it stops the probes, leaves no process behind and drops every event still on its way: nothing
// of it reaches a receiver afterwards. Destroy it on its thread, never inside its own signal.
class PingProbe : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PingProbe)

public:
    PingProbe() = default;

    // From any thread while this object lives: told by a signal at a later turn of its event
    // loop, in the order reported.
    void report(const Event &event);

signals:
    void answered(double ms);
    void lost();
    // The probes ended by themselves or could not start; nothing follows.
    void ended(const QString &why);
};

// Where the probes come from: the system's, or a test's.
struct Seam
{
    std::function<Resolved(const QString &host)> resolve;
    // Starts probing; a failure to start is told by `ended`, so connect before the event loop
    // turns.
    std::function<std::unique_ptr<PingProbe>(const Resolved &target)> start;
};
Seam system_seam(platform::Os os = platform::current_os());

// The system's ping as probes: its lines parsed, each probe reported once (a late answer after
// its loss, a duplicate or a second report of the same loss is dropped).
std::unique_ptr<PingProbe> start_ping(const Resolved &target, platform::Os os);
#ifdef _WIN32
// The system's ICMP API, one echo a second with a 1 s timeout, on a thread of its own.
std::unique_ptr<PingProbe> start_icmp(const Resolved &target);
#endif

// Turns the lines of one ping into events, each sequence number once.
class LineReader
{
public:
    explicit LineReader(Report report) : report(std::move(report)) {}
    void feed(QStringView line);

private:
    Report report;
    std::vector<int> seen; // sequence numbers already reported, latest last
};

} // namespace ping_monitor
