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
    // What the window takes from outside; tests pass another system.
    struct Outside
    {
        platform::Os os = platform::current_os(); // the system the launcher decides for
    };

    explicit MaintenanceTool(QWidget *master);
    MaintenanceTool(QWidget *master, Outside outside);

    void launch(const QStringList &cmd, const QString &title);

private:
    const platform::Os os;
};
