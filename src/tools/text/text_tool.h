#pragma once

#include "ui/tool_window.h"

#include <cstdint>
#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// Case changes, whitespace cleaning and counts on a text that the user types or pastes.
class TextTool final : public ToolWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TextTool)

public:
    explicit TextTool(QWidget *master);

    using Transformation = std::function<QString(const QString &)>;

    // Replaces the whole text by its transformation, refreshes the counts, records the history.
    void apply(const Transformation &transformation);
    void update_count();

    // The text as typed or pasted, line breaks as "\n", no-break spaces kept.
    QString current_text() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPlainTextEdit *text = nullptr;
    QLabel *count_label = nullptr;

    // "Plus…" and its menu of further transformations.
    QPushButton *more_button(QWidget *row);

    // The counts of the text as it was last counted; recounted only after the document changed,
    // so arrows and modifiers cost nothing even on a text of several megabytes.
    bool counts_stale = true;
    std::int64_t characters = 0;
    std::int64_t words = 0;
};
