/*
 * Draws the latest ping probes as a graph that moves left as new ones arrive. add and clear change
 * the deque and ask for a repaint; paintEvent works out the rest from it each time. The largest
 * time gives the scale, the scale's longest label gives the left margin, and the margin gives the
 * plot rectangle that draw_scale and draw_probes share. Both place times through y_on, so points
 * and scale lines agree.
 */
#include "tools/system/ping_graph.h"

#include "ui/theme.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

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
    // The negative logarithm, rounded up, counts the decimals: 0.05 gives 1.301 and so 2. The
    // small subtraction keeps an exact power such as 0.1 at 1 decimal when the logarithm comes out
    // a hair too large.
    return step >= 1 ? 0 : std::min(3, int(std::ceil(-std::log10(step) - 1e-9)));
}

// The height of `ms` on the plot, whose top stands for `top`.
double y_on(const QRectF &plot, double top, double ms)
{
    // Widget coordinates grow downwards, hence the subtraction from the bottom. `top` must be
    // above zero, which scale_for ensures.
    return plot.bottom() - ms / top * plot.height();
}

// The lines of the scale across the plot, their values right-aligned before `left`.
void draw_scale(QPainter &painter, const QRectF &plot, const ping_monitor::Scale &scale, int left,
                const QFontMetrics &metrics)
{
    const int decimals = decimals_for(scale.step);
    // top is a whole multiple of step, but their quotient may come out just under the whole
    // number; truncating it would lose the top line.
    const int steps = int(std::lround(scale.top / scale.step));
    for (int i = 0; i <= steps; ++i) {
        const double value = i * scale.step;
        const double y = y_on(plot, scale.top, value);
        painter.setPen(QColor(theme::MUTED.red(), theme::MUTED.green(), theme::MUTED.blue(), 50));
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.setPen(theme::MUTED);
        painter.drawText(QRectF(PAD, y - metrics.height() / 2.0, left - PAD - 6, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, ms_text(value, decimals));
    }
}

// The probes as a line with points, the latest at the right edge; a lost probe breaks the line
// and leaves a mark along the top.
void draw_probes(QPainter &painter, const std::deque<ping_monitor::Probe> &probes,
                 const QRectF &plot, double top)
{
    // SHOWN points have SHOWN - 1 gaps. With 120 probes the oldest sits on the left edge; with
    // fewer, the line starts further right.
    const double spacing = plot.width() / (PingGraph::SHOWN - 1);
    const auto count = int(probes.size());
    auto x_of = [&](int index) { return plot.right() - (count - 1 - index) * spacing; };

    QPainterPath line;
    bool drawing = false;
    std::vector<QPointF> points;
    for (int i = 0; i < count; ++i) {
        const auto &probe = probes[std::size_t(i)];
        if (!probe.ms) {
            // The next answer then starts a new stretch with moveTo, so no line bridges the loss.
            drawing = false;
            painter.fillRect(QRectF(x_of(i) - 2, PAD, 4, LOSS_BAND - 3), theme::DANGER);
            continue;
        }
        const QPointF point(x_of(i), y_on(plot, top, *probe.ms));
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
    // The dots also make an answer between two losses visible, because its stretch of the path is
    // a moveTo with no line after it.
    for (const auto &point : points)
        painter.drawEllipse(point, 2.2, 2.2);
}

} // namespace

PingGraph::PingGraph(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ping_graph"));
    setAccessibleName(QStringLiteral("Graphique des temps de réponse"));
    setFixedHeight(HEIGHT);
    // Qt no longer clears the background with this attribute, so paintEvent must fill the whole
    // rectangle itself.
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
    // Probes enter one at a time, so dropping one is enough to keep the size at SHOWN.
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

    // Stays 0 with no answers at all; scale_for still returns a usable scale for that.
    double largest = 0;
    for (const auto &probe : probes)
        if (probe.ms)
            largest = std::max(largest, *probe.ms);
    const auto scale = ping_monitor::scale_for(largest);
    const int left =
        PAD + metrics.horizontalAdvance(ms_text(scale.top, decimals_for(scale.step))) + 6;
    // The minimum of 10 keeps the plot from vanishing or turning negative in a narrow window. Half
    // a text height stays free below for the label of the zero line.
    const QRectF plot(left, PAD + LOSS_BAND, std::max(10, width() - left - RIGHT),
                      std::max(10, height() - 2 * PAD - LOSS_BAND - metrics.height() / 2));
    draw_scale(painter, plot, scale, left, metrics);
    if (probes.empty())
        return;
    draw_probes(painter, probes, plot, scale.top);

    const auto &latest = probes.back();
    const QString value = latest.ms ? ms_text(*latest.ms, 1) : QStringLiteral("perdu");
    painter.setPen(latest.ms ? theme::TEXT : theme::DANGER);
    painter.setFont(theme::font(theme::UI_FAMILY, 9));
    // A lost probe has no height of its own, so its word goes to the top, near the loss marks.
    const double y = latest.ms ? y_on(plot, scale.top, *latest.ms) : plot.top();
    painter.drawText(QRectF(plot.right() + 6, y - 10, RIGHT - 8, 20),
                     Qt::AlignLeft | Qt::AlignVCenter, value);
}
