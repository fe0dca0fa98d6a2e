/*
 * Writes a running work's progress and a coloured summary line into the two widgets the panels
 * share, both of which must be set before they are used.
 */
#include "tools/security/fingerprint/hash_panel.h"

#include "common/task_control.h"

#include <QLabel>
#include <QPlainTextEdit>

void HashPanelShare::show_progress(const QString &lead, const task::Control &control) const
{
    const QString text = task::progress_text(lead, control.snapshot());
    if (output->toPlainText() != text)
        output->setPlainText(text);
}

void HashPanelShare::show_summary(const QString &text, const QColor &color) const
{
    // Starts from the label's current palette, so its other colours stay.
    QPalette palette = summary->palette();
    palette.setColor(QPalette::WindowText, color);
    summary->setPalette(palette);
    summary->setText(text);
    summary->show();
}
