#pragma once

#include "ui/tool_window.h"

class QPlainTextEdit;
class QPushButton;

// The system information sheet, composed once when the window opens; "Copier" copies the area
// as it stands, the user's edits included.
class SystemInfoTool final : public ToolWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SystemInfoTool)

public:
    explicit SystemInfoTool(QWidget *master);

    void refresh();
    void copy();

private:
    QPlainTextEdit *output = nullptr;
    QPushButton *copy_button = nullptr;
};
