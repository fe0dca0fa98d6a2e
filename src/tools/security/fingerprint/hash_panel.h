#pragma once

#include <QString>

#include <functional>

class QColor;
class QLabel;
class QPlainTextEdit;
namespace task {
class Control;
}

// What the three panels of the fingerprint window share. One output shows the result of the
// work started last, whichever panel started it, and one line under it a list's verdict or a
// folder's warning; so a panel starts nothing while another's work runs, and a panel whose
// work starts makes every panel drop the result it showed.
struct HashPanelShare
{
    QPlainTextEdit *output = nullptr;
    QLabel *summary = nullptr; // hidden while it has nothing to say
    std::function<bool()> busy;
    std::function<void()> forget_results;

    // `lead` ("Calcul en cours…") with how far the work is, written only when it changed.
    void show_progress(const QString &lead, const task::Control &control) const;
    void show_summary(const QString &text, const QColor &color) const;
};
