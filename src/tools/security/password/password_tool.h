#pragma once

#include "ui/tool_window.h"

#include <chrono>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTimer;
class WholeNumberField;

// The password generator: length, four character classes, the result field, copy.
class PasswordTool final : public ToolWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(PasswordTool)

public:
    // What the window takes from outside; tests pass a shorter time.
    struct Outside
    {
        // How long a copied password stays on the clipboard; read when "Copier" is pressed.
        std::chrono::milliseconds clipboard_lifetime{std::chrono::seconds(30)};
    };

    explicit PasswordTool(QWidget *master);
    PasswordTool(QWidget *master, Outside outside);
    ~PasswordTool() override;

    void generate();
    void copy();
    // Empties the clipboard if it still holds the password copied last; true when it did.
    bool clear_clipboard();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    WholeNumberField *length = nullptr;
    QCheckBox *upper = nullptr;
    QCheckBox *lower = nullptr;
    QCheckBox *digits = nullptr;
    QCheckBox *symbols = nullptr;
    QCheckBox *exclude_ambiguous = nullptr;
    QLineEdit *result = nullptr;
    QLabel *entropy = nullptr;
    QLabel *clipboard_note = nullptr;

    void build_options();
    void build_result();
    void build_buttons(QPushButton **generate_button, QPushButton **copy_button);
    QString current_alphabet() const;
    void show_entropy();

    const std::chrono::milliseconds clipboard_lifetime;
    QTimer *clipboard_timer = nullptr;
    std::optional<QString> copied; // what "Copier" put on the clipboard, until cleared
};
