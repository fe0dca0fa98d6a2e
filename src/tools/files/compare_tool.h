#pragma once

#include "ui/tool_window.h"

#include <filesystem>
#include <string>

class QLabel;
class QLineEdit;

// The two-file comparison: identical or different contents, told in one coloured line.
class CompareTool final : public ToolWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(CompareTool)

public:
    explicit CompareTool(QWidget *master);

    void choose(QLineEdit *field);
    void compare();
    // The SHA-256 of one file as 64 lower-case hexadecimal digits; throws std::system_error.
    static std::string digest(const std::filesystem::path &file);

    QLineEdit *a = nullptr;
    QLineEdit *b = nullptr;
    QLabel *result = nullptr;
};
