#pragma once

#include "platform/os.h"
#include "tools/system/ping.h"
#include "tools/system/ping_probes.h"
#include "tools/system/ping_statistics.h"
#include "ui/tool_window.h"

#include <chrono>
#include <memory>
#include <optional>
#include <vector>

class PingGraph;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The network test: pings the typed host four times on a worker and shows what ping wrote; or
// follows it, one probe a second, with a graph and running statistics.
class NetworkTool final : public ToolWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkTool)

public:
    // What the window takes from outside; tests choose other systems and script the probes.
    struct Outside
    {
        // The system whose ping is called, and its time limit.
        platform::Os os = platform::current_os();
        std::chrono::milliseconds limit = ping::LIMIT;
        // Where the monitor's probes come from.
        ping_monitor::Seam seam = ping_monitor::system_seam(platform::current_os());
    };

    explicit NetworkTool(QWidget *master);
    NetworkTool(QWidget *master, Outside outside);
    ~NetworkTool() override;

    void run();
    // Starts following the typed host, or stops the following under way.
    void follow();
    void export_probes();
    bool following() const { return is_following; }
    const std::vector<ping_monitor::Probe> &probes() const { return followed; }
    // The worker's body: the captured host only, never a widget.
    static QString work(const QString &host, platform::Os os, std::chrono::milliseconds limit);

    static inline const QString DEFAULT_HOST = QStringLiteral("1.1.1.1");

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    const platform::Os os;
    const std::chrono::milliseconds limit;
    const ping_monitor::Seam seam;
    QLineEdit *host = nullptr;
    QPushButton *test_button = nullptr;
    QPlainTextEdit *output = nullptr;
    QPushButton *follow_button = nullptr;
    PingGraph *graph = nullptr;

    QPushButton *export_button = nullptr;
    QWidget *monitor_panel = nullptr;
    QLabel *statistics_label = nullptr;
    // The trimmed host, or nothing: empty, or refused with a warning as an option.
    std::optional<QString> checked_host();
    void build_monitor_buttons(QWidget *row);
    void build_monitor_panel();
    void resolved(int generation, const ping_monitor::Resolved &target);
    void add_probe(std::optional<double> ms);
    void end_following();
    void append_log(const QString &line);

    bool is_following = false;
    // Counts the starts and ends of followings: ties a resolution to the following that asked
    // for it, and a test's result to an output area no following has taken since. The probes
    // need no such tie: they end with `running`.
    int generation = 0;
    QString followed_host;
    std::vector<ping_monitor::Probe> followed;
    std::unique_ptr<ping_monitor::PingProbe> running;
};
