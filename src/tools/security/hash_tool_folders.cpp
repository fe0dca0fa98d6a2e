// The fingerprint window's folder hashes and checksum-list checks.
#include "common/paths.h"
#include "common/shown_name.h"
#include "tools/security/folder_hash.h"
#include "tools/security/hash_tool.h"
#include "ui/dialogs.h"
#include "ui/history_record.h"
#include "ui/long_work.h"
#include "ui/worker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>

// Runs while the output does not exist yet, so it creates the buttons alone; build_folder_works()
// later finds two of them by object name and attaches the works.
void HashTool::build_folder_controls(QWidget *row, QHBoxLayout *row_layout)
{
    QPushButton *calculate_button = row->findChild<QPushButton *>(QStringLiteral("calculate"));
    QPushButton *folder_button = button(
        QStringLiteral("Dossier…"), [this] { hash_folder(); }, row);
    folder_button->setObjectName(QStringLiteral("hash_folder"));
    folder_button->setAccessibleName(QStringLiteral("Empreintes d’un dossier"));
    QPushButton *list_button = button(
        QStringLiteral("Vérifier une liste…"), [this] { verify_list(); }, row, theme::PANEL2);
    list_button->setObjectName(QStringLiteral("verify_list"));
    save_sums_button = button(
        QStringLiteral("Enregistrer SHA256SUMS…"), [this] { save_sums(); }, row, theme::PANEL2);
    save_sums_button->setObjectName(QStringLiteral("save_sums"));
    // Stays disabled until a folder has been hashed with at least one readable file.
    save_sums_button->setEnabled(false);
    for (QPushButton *added : {folder_button, list_button, save_sums_button}) {
        row_layout->addSpacing(8);
        row_layout->addWidget(added);
    }
    // The stretch takes the spare width and keeps the buttons together on the left.
    row_layout->addStretch(1);
    setTabOrder(calculate_button, folder_button);
    setTabOrder(folder_button, list_button);
    setTabOrder(list_button, save_sums_button);
}

// Must run after the output and the check controls were added to the layout. The labels are
// inserted rather than appended, so that they sit between the output and the expected hash: with
// the output at index 5, the summary goes to 6 and the signature note to 7.
void HashTool::build_folder_works()
{
    // The verdict of a checked list, under the output; there only once a list was checked.
    LabelOptions bold;
    bold.font = theme::font(theme::TITLE_FAMILY, 10);
    list_summary = label(QString(), container, bold);
    list_summary->setObjectName(QStringLiteral("list_summary"));
    list_summary->setWordWrap(true);
    list_summary->setContentsMargins(0, 6, 0, 0);
    list_summary->hide();
    content->insertWidget(content->indexOf(output) + 1, list_summary);
    // The armour of a clear-signed list is skipped, its signature left to a signature tool.
    list_signature = label(QString(), container, LabelOptions::muted());
    list_signature->setObjectName(QStringLiteral("list_signature"));
    list_signature->setWordWrap(true);
    list_signature->hide();
    content->insertWidget(content->indexOf(list_summary) + 1, list_signature);

    // The names given in build_folder_controls() must match these, or findChild() returns null and
    // the work has no button.
    folder_work =
        new LongWork(this, findChild<QPushButton *>(QStringLiteral("hash_folder")), output);
    folder_work->report_to({output}, nullptr, output);
    list_work = new LongWork(this, findChild<QPushButton *>(QStringLiteral("verify_list")), output);
    list_work->report_to({output, list_summary, list_signature}, nullptr, output);
}

// The three works share one output, so a new one may start only when none of them is running.
bool HashTool::busy() const
{
    return long_work->running() || folder_work->running() || list_work->running();
}

// Called before each new work, whichever kind it is, so that the save button and the list labels
// never outlive the text they belong to. `hashed_folder` may keep its old value, because
// save_sums() reads it only after finding hashes, and both are set together.
void HashTool::forget_folder_results()
{
    folder_hashes.reset();
    save_sums_button->setEnabled(false);
    list_summary->clear();
    list_summary->hide();
    list_signature->clear();
    list_signature->hide();
}

void HashTool::hash_folder()
{
    // A press during the folder's own work cancels it; during another work it does nothing.
    if (folder_work->cancel() || busy())
        return;
    const auto picked = dialogs::choose_folder(this);
    // Leaving the dialog without a choice returns before anything is forgotten, so the previous
    // result and its save button remain usable.
    if (!picked)
        return;
    const auto folder = paths::field_path(*picked);
    if (!paths::is_folder(folder)) {
        dialogs::error(this, QStringLiteral("Dossier introuvable."));
        return;
    }
    forget_folder_results();
    // The output will no longer show a single file's digests, so the verdict must stop comparing
    // the expected hash with them.
    forget_fingerprint();
    output->setPlainText(QStringLiteral("Calcul en cours…"));
    // Prepared here so that the history entry needs nothing from the window.
    const QString shown_folder = paths::display(folder);
    folder_work->start(Worker<folder_hash::Hashes>{
        .work =
            [folder](const task::Control &control) {
                return folder_hash::hash_folder(folder, &control);
            },
        .done =
            [this, folder](const folder_hash::Hashes &result) {
                output->setPlainText(folder_hash::hashes_text(result));
                hashed_folder = folder;
                folder_hashes = result;
                // With 3 files hashed and 1 unreadable, the list can be saved; when no file could
                // be read, there is nothing to write and the button stays disabled.
                save_sums_button->setEnabled(result.files > 0);
                // Under the output, in the colour of a warning: files may be missing.
                if (const QString incomplete = folder_hash::incomplete_text(result);
                    !incomplete.isEmpty()) {
                    // The label is shared with the list check, which may have left it in SUCCESS
                    // or DANGER, so the colour is set each time along with the text.
                    QPalette palette = list_summary->palette();
                    palette.setColor(QPalette::WindowText, theme::WARNING);
                    list_summary->setPalette(palette);
                    list_summary->setText(incomplete);
                    list_summary->show();
                }
            },
        .after_post =
            [shown_folder](const folder_hash::Hashes &result) {
                record_history(QStringLiteral("Empreinte"),
                               QStringLiteral("Dossier %1 : %2 fichier(s)")
                                   .arg(shown_folder)
                                   .arg(result.files));
            },
        .failed = [this](const QString &) { output->clear(); },
        .stopped = [this] { output->setPlainText(LongWork::stopped_text()); },
        .progress =
            [this](const task::Control &control) {
                const QString text =
                    task::progress_text(QStringLiteral("Calcul en cours…"), control.snapshot());
                if (output->toPlainText() != text)
                    output->setPlainText(text);
            },
    });
}

// Saves the hashes kept by the last folder work, not a new calculation: files changed since then
// are recorded as they were. The hashes are kept afterwards, so the same list can be saved again
// elsewhere.
void HashTool::save_sums()
{
    // The method is public and can be called without the button, so it checks for itself that
    // there is something to save.
    if (!folder_hashes || folder_hashes->files == 0)
        return;
    // Folders that could not be listed leave no trace among the saved hashes, so the user has to
    // agree first, with No as the default answer.
    if (!folder_hash::incomplete_text(*folder_hashes).isEmpty() &&
        !dialogs::ask_yes_no(this,
                             QStringLiteral("La liste est incomplète. Enregistrer quand même ?"),
                             dialogs::Default::No))
        return;
    const auto picked = dialogs::choose_save_file(
        this, QStringLiteral("SHA256SUMS"), QStringLiteral("Enregistrer la liste d’empreintes"),
        paths::display(hashed_folder));
    if (!picked)
        return;
    // QSaveFile writes to a temporary file and replaces the target in commit(). If a step fails,
    // an existing list at that path keeps its content.
    QSaveFile file(*picked);
    // The steps stop at the first failure, so errorString() describes that one. A write reports
    // failure with -1, which is why the count is compared with zero.
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(folder_hash::sums_file(*folder_hashes, hashed_folder,
                                          paths::field_path(*picked))) < 0 ||
        !file.commit()) {
        dialogs::error(
            this,
            QStringLiteral("Impossible d’enregistrer le fichier : %1").arg(file.errorString()));
    }
}

void HashTool::verify_list()
{
    if (list_work->cancel() || busy())
        return;
    const auto picked = dialogs::choose_file(this);
    if (!picked)
        return;
    const auto list = paths::field_path(*picked);
    // The check precedes the clearing below, so a wrong choice leaves the current results in
    // place.
    if (!paths::is_regular_file(list)) {
        dialogs::error(this, QStringLiteral("Fichier introuvable."));
        return;
    }
    // This also disables saving: the output is about to show a verification, no longer the
    // folder's hashes.
    forget_folder_results();
    forget_fingerprint();
    output->setPlainText(QStringLiteral("Vérification en cours…"));
    const QString list_name = shown::name(list.filename());
    list_work->start(Worker<folder_hash::Verification>{
        .work =
            [list](const task::Control &control) {
                return folder_hash::verify_list(list, &control);
            },
        .done =
            [this, list_name](const folder_hash::Verification &result) {
                // The summary and the signature note were hidden before the start and stay so
                // here, leaving just the error in the output.
                if (!result.recognised) {
                    output->setPlainText(
                        QStringLiteral("Erreur : liste non reconnue (%1)").arg(list_name));
                    return;
                }
                output->setPlainText(folder_hash::verification_text(result));
                // An unreadable line may have been an entry: a damaged list never checks out.
                const bool all_correct =
                    result.correct == result.entries.size() && result.unreadable_lines == 0;
                // Green needs every entry correct and every line readable. Five correct entries
                // with one unreadable line give DANGER, and so do four correct entries with one
                // name outside the folder.
                QPalette palette = list_summary->palette();
                palette.setColor(QPalette::WindowText,
                                 all_correct ? theme::SUCCESS : theme::DANGER);
                list_summary->setPalette(palette);
                list_summary->setText(folder_hash::verification_summary(result));
                list_summary->show();
                // Correct hashes say nothing about who signed the list, so the note appears even
                // under a green verdict.
                if (result.signed_list) {
                    list_signature->setText(QStringLiteral("Signature de la liste non vérifiée."));
                    list_signature->show();
                }
            },
        .after_post =
            [list_name](const folder_hash::Verification &result) {
                // A file that was no checksum list leaves no history entry.
                if (!result.recognised)
                    return;
                // Unreadable lines count in the total: five correct entries and one unreadable
                // line are recorded as 5/6, so the history does not suggest a full success.
                record_history(QStringLiteral("Empreinte"),
                               QStringLiteral("Vérification de %1 : %2/%3 correct(s)")
                                   .arg(list_name)
                                   .arg(result.correct)
                                   .arg(result.entries.size() + result.unreadable_lines));
            },
        .failed = [this](const QString &) { output->clear(); },
        .stopped = [this] { output->setPlainText(LongWork::stopped_text()); },
        .progress =
            [this](const task::Control &control) {
                const QString text = task::progress_text(QStringLiteral("Vérification en cours…"),
                                                         control.snapshot());
                if (output->toPlainText() != text)
                    output->setPlainText(text);
            },
    });
}
