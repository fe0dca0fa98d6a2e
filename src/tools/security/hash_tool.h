#pragma once

#include "ui/tool_window.h"

class LongWork;
class QLineEdit;
class QPlainTextEdit;
namespace task {
class Control;
}

// The file fingerprint: one file, its size, its SHA-256 and MD5 digests.
class HashTool final : public ToolWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HashTool)

public:
    explicit HashTool(QWidget *master);

    void choose();
    // While a calculation runs, its button reads "Annuler" and this stops it.
    void calculate();

    QLineEdit *path = nullptr;
    QPlainTextEdit *output = nullptr;

private:
    // One file dropped anywhere on the window fills the field and is calculated at once.
    void accept_file_drops();
    void show_progress(const task::Control &control);

    LongWork *long_work = nullptr;
};
