#pragma once

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// The ping monitor follows one host with a probe a second until stopped. Here: its probes'
// statistics, the texts that show them and the graph's scale.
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

} // namespace ping_monitor
