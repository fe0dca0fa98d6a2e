#pragma once

#include "ui/tool_window.h"

class QLineEdit;
class QPlainTextEdit;

// The file fingerprint: one file, its size, its SHA-256 and MD5 digests.
class HashTool final : public ToolWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HashTool)

public:
    explicit HashTool(QWidget *master);

    void choose();
    void calculate();

    QLineEdit *path = nullptr;
    QPlainTextEdit *output = nullptr;
};
