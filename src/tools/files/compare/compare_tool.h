#pragma once

#include "ui/tool_window.h"

#include <filesystem>
#include <string>

class LongWork;
class PathField;
class QLabel;
class QLineEdit;
namespace task {
class Control;
}

// The two-file comparison: identical or different contents, told in one coloured line.
class CompareTool final : public ToolWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompareTool)

public:
    explicit CompareTool(QWidget *master);

    void choose(QLineEdit *field);
    // Compares on a worker; while it runs, its button reads "Annuler" and this stops it.
    void compare();
    // The SHA-256 of one file as 64 lower-case hexadecimal digits; throws std::system_error,
    // or task::Stopped once `control` is stopped.
    static std::string digest(const std::filesystem::path &file,
                              const task::Control *control = nullptr);

private:
    QLineEdit *a = nullptr;
    QLineEdit *b = nullptr;
    QLabel *result = nullptr;
    // How far the comparison is while it runs; "Opération annulée." after a stop.
    QLabel *status = nullptr;

    void add_status_line();
    // Two files dropped on the window fill both fields; one dropped on a field fills that one.
    void accept_file_drops();
    void show_verdict(bool identical);

    PathField *field_a = nullptr;
    PathField *field_b = nullptr;
    LongWork *long_work = nullptr;
};
