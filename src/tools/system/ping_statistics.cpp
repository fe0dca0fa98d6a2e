/*
 * Computes the figures of a series of probes in one pass, writes them as French display texts, and
 * picks the graph's vertical scale. A time that cannot be known yet stays an empty optional from
 * the computation through to the text, where it becomes a dash. Nothing is kept between calls, so
 * the figures are recomputed from the full list each time.
 */
#include "tools/system/ping_statistics.h"

#include <algorithm>
#include <cmath>

namespace ping_monitor {

namespace {

// QString::number ignores the locale, so the separator is a point even in the French texts.
QString decimal(double value)
{
    return QString::number(value, 'f', 1);
}

QString time_text(const std::optional<double> &ms)
{
    return ms ? decimal(*ms) + QStringLiteral(" ms") : QStringLiteral("—");
}

} // namespace

// Times of 10, lost, 14 and 12 ms give 4 sent, 3 received, 25 % loss, an average of 12 and a
// jitter of (4 + 2) / 2 = 3. The loss is skipped, so 14 is compared with 10.
Statistics statistics(const std::vector<Probe> &probes)
{
    Statistics stats;
    stats.sent = int(probes.size());
    double sum = 0, differences = 0;
    std::optional<double> previous;
    for (const auto &probe : probes) {
        if (!probe.ms)
            continue;
        const double ms = *probe.ms;
        ++stats.received;
        sum += ms;
        stats.min = stats.min ? std::min(*stats.min, ms) : ms;
        stats.max = stats.max ? std::max(*stats.max, ms) : ms;
        if (previous)
            differences += std::abs(ms - *previous);
        previous = ms;
    }
    // With no probes the loss stays at 0 % instead of dividing by zero.
    if (stats.sent > 0)
        stats.loss_percent = 100.0 * (stats.sent - stats.received) / stats.sent;
    if (stats.received > 0)
        stats.avg = sum / stats.received;
    if (stats.received > 1)
        stats.jitter = differences / (stats.received - 1);
    return stats;
}

QString statistics_text(const Statistics &stats)
{
    return QStringLiteral("Envoyés : %1 · Reçus : %2 · Perte : %3 % · Min : %4 · Moy : %5 · "
                          "Max : %6 · Gigue : %7")
        .arg(stats.sent)
        .arg(stats.received)
        .arg(decimal(stats.loss_percent), time_text(stats.min), time_text(stats.avg),
             time_text(stats.max), time_text(stats.jitter));
}

QString probe_line(const Probe &probe)
{
    return probe.time.toString(QStringLiteral("HH:mm:ss")) + QStringLiteral("  ") +
           (probe.ms ? decimal(*probe.ms) + QStringLiteral(" ms") : QStringLiteral("perdu"));
}

QString first_line(const QString &host, const QString &address)
{
    return QStringLiteral("Suivi de %1 (%2)").arg(host, address);
}

QString history_detail(const QString &host, const Statistics &stats)
{
    return QStringLiteral("Suivi de %1 : %2 envoi(s), %3 % de perte")
        .arg(host)
        .arg(stats.sent)
        .arg(decimal(stats.loss_percent));
}

// For 37 ms, a quarter is 9.25 and the magnitude 1; 1, 2 and 5 are too small, so the step is 10
// and the top 40.
Scale scale_for(double largest_ms)
{
    // The floor of 0.1 keeps the logarithm defined when the largest time is 0.
    const double wanted = std::max(largest_ms, 0.1) / 4;
    const double magnitude = std::pow(10.0, std::floor(std::log10(wanted)));
    double step = 10 * magnitude;
    for (const double factor : {1.0, 2.0, 5.0}) {
        // The small tolerance keeps a rounding error from pushing an exact fit to the next step.
        if (factor * magnitude >= wanted * (1 - 1e-9)) {
            step = factor * magnitude;
            break;
        }
    }
    // The subtraction likewise avoids an extra step when the largest time is an exact multiple;
    // the maximum keeps the top above zero when it is 0.
    const double top = std::max(step, std::ceil(largest_ms / step - 1e-9) * step);
    return {step, top};
}

} // namespace ping_monitor
