#pragma once

#include "platform/os.h"
#include "ui/tool_window.h"

#include <QStringList>

// Four fixed Windows repair commands, each started after a confirmation in an elevated console
// that the program does not wait for. Elsewhere it only says it is for Windows.
class MaintenanceTool final : public ToolWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MaintenanceTool)

public:
    explicit MaintenanceTool(QWidget *master);

    void launch(const QStringList &cmd, const QString &title);

    // The system the launcher decides for; tests choose Windows here.
    platform::Os os = platform::current_os();
};
