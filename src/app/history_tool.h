#pragma once

#include "ui/tool_window.h"

class QTreeWidget;

// The operations history as read when the window opened, newest first, and its clearing.
class HistoryTool final : public ToolWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HistoryTool)

public:
    explicit HistoryTool(QWidget *master);

    void clear();

private:
    QTreeWidget *tree = nullptr;
};
