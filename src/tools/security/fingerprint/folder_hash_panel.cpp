/*
 * Lets the user pick a folder, hashes it through a LongWork and keeps the result so that it can be
 * written out as a list. Both buttons must be built before attach(), which hands the hash button
 * to the LongWork, and attach() must run before hashing starts or running() is asked. A successful
 * run stores the hashes and their folder together, and save_sums() later reads both. The save
 * button follows that stored result: it is enabled only while at least one hashed file is held.
 */
#include "tools/security/fingerprint/folder_hash_panel.h"

#include "common/paths.h"
#include "ui/dialogs.h"
#include "ui/history_record.h"
#include "ui/long_work.h"
#include "ui/tool_window.h"
#include "ui/worker.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>

FolderHashPanel::FolderHashPanel(ToolWindow *tool) : QObject(tool), window(tool)
{
}

QWidget *FolderHashPanel::add_hash_button(QBoxLayout *row)
{
    // The row must already belong to a widget: parentWidget() gives null for a layout not yet
    // installed on one.
    hash_button = window->button(
        QStringLiteral("Dossier…"), [this] { hash_folder(); }, row->parentWidget());
    hash_button->setObjectName(QStringLiteral("hash_folder"));
    hash_button->setAccessibleName(QStringLiteral("Empreintes d’un dossier"));
    row->addSpacing(8);
    row->addWidget(hash_button);
    return hash_button;
}

QWidget *FolderHashPanel::add_save_button(QBoxLayout *row)
{
    save_sums_button = window->button(
        QStringLiteral("Enregistrer SHA256SUMS…"), [this] { save_sums(); }, row->parentWidget(),
        theme::PANEL2);
    save_sums_button->setObjectName(QStringLiteral("save_sums"));
    save_sums_button->setEnabled(false);
    row->addSpacing(8);
    row->addWidget(save_sums_button);
    return save_sums_button;
}

void FolderHashPanel::attach(const HashPanelShare &shared)
{
    share = shared;
    folder_work = new LongWork(window, hash_button, share.output);
    folder_work->report_to({share.output}, nullptr, share.output);
}

bool FolderHashPanel::running() const
{
    return folder_work->running();
}

void FolderHashPanel::forget_hashes()
{
    // hashed_folder may stay stale, since save_sums() reads it only after finding hashes.
    folder_hashes.reset();
    save_sums_button->setEnabled(false);
}

void FolderHashPanel::hash_folder()
{
    // The button that starts the work also stops it: when cancel() takes the click, no folder is
    // asked for.
    if (folder_work->cancel() || share.busy())
        return;
    const auto picked = dialogs::choose_folder(window);
    if (!picked)
        return;
    const auto folder = paths::field_path(*picked);
    if (!paths::is_folder(folder)) {
        dialogs::error(window, QStringLiteral("Dossier introuvable."));
        return;
    }
    // Called only once the folder is known to exist, so a closed dialog or a bad path leaves the
    // earlier results alone.
    share.forget_results();
    QPlainTextEdit *output = share.output;
    output->setPlainText(QStringLiteral("Calcul en cours…"));
    const QString shown_folder = paths::display(folder);
    // The callbacks hold copies of the folder and its displayed text, because these locals end
    // with this function.
    folder_work->start(Worker<folder_hash::Hashes>{
        .work =
            [folder](const task::Control &control) {
                return folder_hash::hash_folder(folder, &control);
            },
        .done =
            [this, folder](const folder_hash::Hashes &result) {
                share.output->setPlainText(folder_hash::hashes_text(result));
                hashed_folder = folder;
                folder_hashes = result;
                // With 0 files hashed and 3 read errors, the text is shown but there is nothing to
                // save.
                save_sums_button->setEnabled(result.files > 0);
                // Under the output, in the colour of a warning: files may be missing.
                if (const QString incomplete = folder_hash::incomplete_text(result);
                    !incomplete.isEmpty()) {
                    share.show_summary(incomplete, theme::WARNING);
                }
            },
        .after_post =
            [shown_folder](const folder_hash::Hashes &result) {
                record_history(QStringLiteral("Empreinte"),
                               QStringLiteral("Dossier %1 : %2 fichier(s)")
                                   .arg(shown_folder)
                                   .arg(result.files));
            },
        .failed = [output](const QString &) { output->clear(); },
        .stopped = [output] { output->setPlainText(LongWork::stopped_text()); },
        .progress =
            [this](const task::Control &control) {
                share.show_progress(QStringLiteral("Calcul en cours…"), control);
            },
    });
}

void FolderHashPanel::save_sums()
{
    // The same condition as the button's, repeated because this method is public.
    if (!folder_hashes || folder_hashes->files == 0)
        return;
    if (!folder_hash::incomplete_text(*folder_hashes).isEmpty() &&
        !dialogs::ask_yes_no(window,
                             QStringLiteral("La liste est incomplète. Enregistrer quand même ?"),
                             dialogs::Default::No))
        return;
    const auto picked = dialogs::choose_save_file(
        window, QStringLiteral("SHA256SUMS"), QStringLiteral("Enregistrer la liste d’empreintes"),
        paths::display(hashed_folder));
    if (!picked)
        return;
    // QSaveFile replaces the target only at commit(), so a failed open or write leaves an existing
    // list intact. A negative count from write() is its error value.
    QSaveFile file(*picked);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(folder_hash::sums_file(*folder_hashes, hashed_folder,
                                          paths::field_path(*picked))) < 0 ||
        !file.commit()) {
        dialogs::error(
            window,
            QStringLiteral("Impossible d’enregistrer le fichier : %1").arg(file.errorString()));
    }
}
