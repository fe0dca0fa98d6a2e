#include "tools/system/ping_graph.h"

#include "ui/theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

constexpr int LOSS_BAND = 10; // the marks of lost probes
constexpr int RIGHT = 70;     // the latest value
constexpr int PAD = 8;

QString ms_text(double ms, int decimals)
{
    return QString::number(ms, 'f', decimals) + QStringLiteral(" ms");
}

// Enough decimals to tell the steps of the scale apart.
int decimals_for(double step)
{
    return step >= 1 ? 0 : std::min(3, int(std::ceil(-std::log10(step) - 1e-9)));
}

} // namespace

PingGraph::PingGraph(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ping_graph"));
    setAccessibleName(QStringLiteral("Graphique des temps de réponse"));
    setFixedHeight(HEIGHT);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PingGraph::clear()
{
    probes.clear();
    update();
}

void PingGraph::add(const ping_monitor::Probe &probe)
{
    probes.push_back(probe);
    if (probes.size() > SHOWN)
        probes.pop_front();
    update();
}

void PingGraph::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), theme::PANEL2);
    painter.setRenderHint(QPainter::Antialiasing);
    const QFont small = theme::font(theme::UI_FAMILY, 8);
    painter.setFont(small);
    const QFontMetrics metrics(small);

    double largest = 0;
    for (const auto &probe : probes)
        if (probe.ms)
            largest = std::max(largest, *probe.ms);
    const auto scale = ping_monitor::scale_for(largest);
    const int decimals = decimals_for(scale.step);
    const int left = PAD + metrics.horizontalAdvance(ms_text(scale.top, decimals)) + 6;
    const QRectF plot(left, PAD + LOSS_BAND, std::max(10, width() - left - RIGHT),
                      std::max(10, height() - 2 * PAD - LOSS_BAND - metrics.height() / 2));
    auto y_of = [&](double ms) { return plot.bottom() - ms / scale.top * plot.height(); };

    // Scale lines and their values.
    painter.setPen(QColor(theme::MUTED.red(), theme::MUTED.green(), theme::MUTED.blue(), 50));
    const int steps = int(std::lround(scale.top / scale.step));
    for (int i = 0; i <= steps; ++i) {
        const double value = i * scale.step;
        const double y = y_of(value);
        painter.setPen(QColor(theme::MUTED.red(), theme::MUTED.green(), theme::MUTED.blue(), 50));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(theme::MUTED);
        painter.drawText(QRectF(PAD, y - metrics.height() / 2.0, left - PAD - 6, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, ms_text(value, decimals));
    }
    if (probes.empty())
        return;

    // The latest probe at the right edge, older ones to its left.
    const double spacing = plot.width() / (SHOWN - 1);
    const auto count = int(probes.size());
    auto x_of = [&](int index) { return plot.right() - (count - 1 - index) * spacing; };

    QPainterPath line;
    bool drawing = false;
    std::vector<QPointF> points;
    for (int i = 0; i < count; ++i) {
        const auto &probe = probes[std::size_t(i)];
        if (!probe.ms) {
            // A gap in the line, a mark along the top.
            drawing = false;
            painter.fillRect(QRectF(x_of(i) - 2, PAD, 4, LOSS_BAND - 3), theme::DANGER);
            continue;
        }
        const QPointF point(x_of(i), y_of(*probe.ms));
        if (drawing)
            line.lineTo(point);
        else
            line.moveTo(point);
        drawing = true;
        points.push_back(point);
    }
    painter.setPen(QPen(theme::ACCENT, 1.5));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(line);
    painter.setPen(Qt::NoPen);
    painter.setBrush(theme::ACCENT);
    for (const auto &point : points)
        painter.drawEllipse(point, 2.2, 2.2);

    const auto &latest = probes.back();
    const QString value = latest.ms ? ms_text(*latest.ms, 1) : QStringLiteral("perdu");
    painter.setPen(latest.ms ? theme::TEXT : theme::DANGER);
    painter.setFont(theme::font(theme::UI_FAMILY, 9));
    const double y = latest.ms ? y_of(*latest.ms) : plot.top();
    painter.drawText(QRectF(plot.right() + 6, y - 10, RIGHT - 8, 20),
                     Qt::AlignLeft | Qt::AlignVCenter, value);
}
