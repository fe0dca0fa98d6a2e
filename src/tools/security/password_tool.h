#pragma once

#include "ui/tool_window.h"

class QCheckBox;
class QLineEdit;
class WholeNumberField;

// The password generator: length, four character classes, the result field, copy.
class PasswordTool final : public ToolWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PasswordTool)

public:
    explicit PasswordTool(QWidget *master);

    void generate();
    void copy();

    WholeNumberField *length = nullptr;
    QCheckBox *upper = nullptr;
    QCheckBox *lower = nullptr;
    QCheckBox *digits = nullptr;
    QCheckBox *symbols = nullptr;
    QLineEdit *result = nullptr;
};
