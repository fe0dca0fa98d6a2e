/*
 * Lets the user pick a checksum list, has it verified by a LongWork, and shows the entries, a
 * coloured verdict and a note on the signature. add_button() and add_signature_note() must come
 * before attach(), which hands their widgets to the work; running() and verify_list() use that
 * work and so come after it. The output and the summary line belong to other panels too, so a run
 * starts only when none is busy, and first has the old results dropped.
 */
#include "tools/security/fingerprint/list_check_panel.h"

#include "common/paths.h"
#include "common/shown_name.h"
#include "tools/security/fingerprint/folder_hash.h"
#include "ui/dialogs.h"
#include "ui/history_record.h"
#include "ui/long_work.h"
#include "ui/tool_window.h"
#include "ui/worker.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

ListCheckPanel::ListCheckPanel(ToolWindow *tool) : QObject(tool), window(tool)
{
}

QWidget *ListCheckPanel::add_button(QBoxLayout *row)
{
    verify_button = window->button(
        QStringLiteral("Vérifier une liste…"), [this] { verify_list(); }, row->parentWidget(),
        theme::PANEL2);
    verify_button->setObjectName(QStringLiteral("verify_list"));
    row->addSpacing(8);
    row->addWidget(verify_button);
    return verify_button;
}

void ListCheckPanel::add_signature_note(QBoxLayout *layout, int index)
{
    list_signature = window->label(QString(), layout->parentWidget(), LabelOptions::muted());
    list_signature->setObjectName(QStringLiteral("list_signature"));
    list_signature->setWordWrap(true);
    list_signature->hide();
    layout->insertWidget(index, list_signature);
}

void ListCheckPanel::attach(const HashPanelShare &shared)
{
    share = shared;
    list_work = new LongWork(window, verify_button, share.output);
    list_work->report_to({share.output, share.summary, list_signature}, nullptr, share.output);
}

bool ListCheckPanel::running() const
{
    return list_work->running();
}

void ListCheckPanel::forget_signature()
{
    list_signature->clear();
    list_signature->hide();
}

void ListCheckPanel::verify_list()
{
    // cancel() is asked before busy(), because busy() counts this panel's own work as well. When
    // it returns true, the click is used up and no new run starts.
    if (list_work->cancel() || share.busy())
        return;
    const auto picked = dialogs::choose_file(window);
    if (!picked)
        return;
    const auto list = paths::field_path(*picked);
    if (!paths::is_regular_file(list)) {
        dialogs::error(window, QStringLiteral("Fichier introuvable."));
        return;
    }
    // Old results are dropped only now, so closing the dialog or picking a missing file leaves
    // them on screen.
    share.forget_results();
    QPlainTextEdit *output = share.output;
    output->setPlainText(QStringLiteral("Vérification en cours…"));
    const QString list_name = shown::name(list.filename());
    // `work` holds its own copy of the path and touches no widget; showing the result is left to
    // the callbacks after it.
    list_work->start(Worker<folder_hash::Verification>{
        .work =
            [list](const task::Control &control) {
                return folder_hash::verify_list(list, &control);
            },
        .done =
            [this, list_name](const folder_hash::Verification &result) {
                // An unrecognised list gets neither a verdict line nor, in `after_post`, a history
                // record.
                if (!result.recognised) {
                    share.output->setPlainText(
                        QStringLiteral("Erreur : liste non reconnue (%1)").arg(list_name));
                    return;
                }
                share.output->setPlainText(folder_hash::verification_text(result));
                // An unreadable line may have been an entry: a damaged list never checks out.
                const bool all_correct =
                    result.correct == result.entries.size() && result.unreadable_lines == 0;
                // With 3 entries, all correct, and 1 unreadable line, the colour is DANGER
                // although no file differs.
                share.show_summary(folder_hash::verification_summary(result),
                                   all_correct ? theme::SUCCESS : theme::DANGER);
                if (result.signed_list) {
                    list_signature->setText(QStringLiteral("Signature de la liste non vérifiée."));
                    list_signature->show();
                }
            },
        .after_post =
            [list_name](const folder_hash::Verification &result) {
                if (!result.recognised)
                    return;
                // Unreadable lines count in the total, in step with the verdict's colour: 3
                // correct entries and 1 unreadable line are recorded as 3/4.
                record_history(QStringLiteral("Empreinte"),
                               QStringLiteral("Vérification de %1 : %2/%3 correct(s)")
                                   .arg(list_name)
                                   .arg(result.correct)
                                   .arg(result.entries.size() + result.unreadable_lines));
            },
        .failed = [output](const QString &) { output->clear(); },
        .stopped = [output] { output->setPlainText(LongWork::stopped_text()); },
        .progress =
            [this](const task::Control &control) {
                share.show_progress(QStringLiteral("Vérification en cours…"), control);
            },
    });
}
