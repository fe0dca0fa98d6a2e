#pragma once

#include "ui/tool_window.h"

// Placeholder until this tool is built: the frame with its title and size.
class RenameTool final : public ToolWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RenameTool)

public:
    explicit RenameTool(QWidget *master);
};
