#pragma once

#include "tools/system/ping_statistics.h"

#include <QWidget>

#include <deque>

// The monitor's strip: the latest probes as a line with points on a scale in milliseconds,
// losses as marks along the top, the latest value written at the right end.
class PingGraph final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PingGraph)

public:
    explicit PingGraph(QWidget *parent = nullptr);

    void clear();
    void add(const ping_monitor::Probe &probe);
    const std::deque<ping_monitor::Probe> &shown() const { return probes; }

    static constexpr int SHOWN = 120;
    static constexpr int HEIGHT = 140;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::deque<ping_monitor::Probe> probes;
};
