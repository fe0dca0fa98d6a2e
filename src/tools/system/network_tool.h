#pragma once

#include "platform/os.h"
#include "tools/system/ping.h"
#include "ui/tool_window.h"

#include <chrono>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The network test: pings the typed host four times on a worker and shows what ping wrote.
class NetworkTool final : public ToolWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(NetworkTool)

public:
    explicit NetworkTool(QWidget *master);

    void run();
    // The worker's body: the captured host only, never a widget.
    static QString work(const QString &host, platform::Os os, std::chrono::milliseconds limit);

    // The system whose ping is called, and its time limit; tests choose others.
    platform::Os os = platform::current_os();
    std::chrono::milliseconds limit = ping::LIMIT;

    QLineEdit *host = nullptr;
    QPushButton *test_button = nullptr;
    QPlainTextEdit *output = nullptr;

    static inline const QString DEFAULT_HOST = QStringLiteral("1.1.1.1");
};
