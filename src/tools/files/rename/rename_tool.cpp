/*
 * Turns the form's folder, prefix and start number into a rename plan, shows it as a list, carries
 * it out after a confirmation, and can take the last batch back. Each preview rebuilds the plan
 * from the folder as it is now, and a renaming starts with such a rebuild. A batch and its undo
 * pass through the same question, checks and two-phase renaming, the undo with the plan reversed.
 * A finished batch is kept with a watch on its folder; an edit of the folder field or a file gone
 * from its new name withdraws it.
 */
#include "tools/files/rename/rename_tool.h"

#include "common/failure.h"
#include "common/paths.h"
#include "common/shown_name.h"
#include "store/history.h"
#include "ui/dialogs.h"
#include "ui/keyboard.h"
#include "ui/number_field.h"
#include "ui/path_field.h"

#include <QFileSystemWatcher>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

namespace {

// The field with its padding left and right, as a cell of the form grid.
QHBoxLayout *padded(QWidget *widget, int pad_x)
{
    // The box has no parent here: the layout that receives it through addLayout takes ownership,
    // so a caller must add it to one.
    auto *box = new QHBoxLayout;
    box->setContentsMargins(pad_x, 0, pad_x, 0);
    box->addWidget(widget);
    return box;
}

} // namespace

RenameTool::RenameTool(QWidget *master) : RenameTool(master, Outside{})
{
}

// The parts of `outside` are moved into const members, so the renamer and the name rules stay the
// same for the window's life.
RenameTool::RenameTool(QWidget *master, Outside outside)
    : ToolWindow(master, QStringLiteral("Renommage de fichiers par lot"),
                 QStringLiteral("820x590")),
      renamer(std::move(outside.renamer)), os(outside.os), name_limit(std::move(outside.name_limit))
{
    // The order of the build calls is the order from top to bottom in `content`. The form must
    // also come first because build_buttons() ends in build_undo_controls(), which connects to
    // `folder`; before build_form() that pointer is null.
    QPushButton *choose_button = build_form();
    lines = new QStringListModel(this);
    preview = list_view(QStringLiteral("preview"), QStringLiteral("Aperçu du renommage"), lines,
                        theme::font(theme::MONO_FAMILY, 10));
    content->addSpacing(15);
    content->addWidget(preview, 1);
    content->addSpacing(15);

    QPushButton *preview_button = nullptr;
    QPushButton *rename_button = nullptr;
    build_buttons(&preview_button, &rename_button);

    keyboard::enter_presses({folder, prefix, start}, preview_button);

    // Each call places its second widget right after its first, so the pairs form one chain and
    // must stay in this order. `undo_button` exists by now because build_buttons() has created it.
    setTabOrder(folder, choose_button);
    setTabOrder(choose_button, prefix);
    setTabOrder(prefix, start);
    setTabOrder(start, preview);
    setTabOrder(preview, preview_button);
    setTabOrder(preview_button, rename_button);
    setTabOrder(rename_button, undo_button);
}

// "Dossier" with its chooser, "Préfixe" and "Départ", in a grid; gives the chooser.
QPushButton *RenameTool::build_form()
{
    auto *form = new QWidget(container);
    form->setObjectName(QStringLiteral("form"));
    auto *grid = new QGridLayout(form);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(0);
    // The two fields of one colour would otherwise read as one block (a classic entry keeps
    // a one-pixel highlight ring around itself).
    grid->setVerticalSpacing(2);
    grid->setColumnStretch(1, 1);

    auto row_label = [&](const QString &text, int row) {
        QLabel *label_widget = label(text, form);
        label_widget->setContentsMargins(0, 6, 0, 6);
        grid->addWidget(label_widget, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        return label_widget;
    };

    QLabel *folder_label = row_label(QStringLiteral("Dossier"), 0);
    folder_field = new PathField(PathField::Kind::Folder,
                                 {.object_name = QStringLiteral("folder"),
                                  .chooser_name = QStringLiteral("choose"),
                                  .pad_y = 7,
                                  .spacing = 8},
                                 form);
    // `folder` is the line edit inside `folder_field`, not a second widget: reading its text or
    // connecting to it concerns the same field the chooser belongs to.
    folder = folder_field->edit();
    folder_label->setBuddy(folder);
    QPushButton *choose_button = folder_field->chooser();
    // The field keeps its padding on the left; the button's column stays as wide as the button,
    // so that the fields below end where this one does.
    folder_field->row()->setContentsMargins(8, 0, 0, 0);
    grid->addWidget(folder_field, 0, 1, 1, 2);
    grid->setColumnMinimumWidth(2, choose_button->sizeHint().width());
    connect(folder_field, &PathField::chosen, this, [this] { show_preview(); });
    connect(folder_field, &PathField::dropped, this, [this] { show_preview(); });

    QLabel *prefix_label = row_label(QStringLiteral("Préfixe"), 1);
    prefix = entry(QStringLiteral("prefix"), QStringLiteral("Préfixe"), 7, form);
    prefix->setText(QStringLiteral("Fichier_"));
    prefix_label->setBuddy(prefix);
    grid->addLayout(padded(prefix, 8), 1, 1);

    QLabel *start_label = row_label(QStringLiteral("Départ"), 2);
    start = new WholeNumberField(0, 99999, 1, form);
    start->setObjectName(QStringLiteral("start"));
    start->setAccessibleName(QStringLiteral("Départ"));
    start->set_width_chars(10);
    start_label->setBuddy(start);
    auto *start_box = padded(start, 8);
    // The stretch takes the width left over in the cell, so the number field stays at the left
    // instead of spreading as the prefix does.
    start_box->addStretch(1);
    grid->addLayout(start_box, 2, 1);
    content->addWidget(form);
    return choose_button;
}

// "Aperçu" and "Renommer", then the undo controls beside them.
void RenameTool::build_buttons(QPushButton **preview_button, QPushButton **rename_button)
{
    auto *buttons = new QWidget(container);
    auto *row = bare_row(buttons);
    *preview_button = button(
        QStringLiteral("Aperçu"), [this] { show_preview(); }, buttons);
    (*preview_button)->setObjectName(QStringLiteral("show_preview"));
    *rename_button = button(
        QStringLiteral("Renommer"), [this] { rename(); }, buttons, theme::WARNING);
    (*rename_button)->setObjectName(QStringLiteral("rename"));
    row->addLayout(padded(*preview_button, 5));
    row->addLayout(padded(*rename_button, 5));
    content->addWidget(buttons, 0, Qt::AlignHCenter);
    build_undo_controls(buttons, row);
}

// Asks for no preview itself; that hangs on the `chosen` signal connected in build_form().
void RenameTool::choose()
{
    folder_field->choose();
}

void RenameTool::show_preview()
{
    make_preview();
}

// The list and the plan are emptied first, so a preview that stops leaves nothing of the previous
// one behind. A missing or empty folder is no failure: the result is true with an empty `mapping`,
// which rename() has to test for itself.
bool RenameTool::make_preview()
{
    lines->setStringList({});
    mapping.clear();
    auto result = rename_plan::make_preview(paths::field_path(folder->text()), prefix->text(),
                                            [this] { return start->value(); });
    if (result.stop)
        return false;
    mapping = std::move(result.mapping);
    QStringList text;
    text.reserve(qsizetype(mapping.size()));
    for (const auto &pair : mapping)
        text.append(rename_plan::preview_line(pair));
    lines->setStringList(text);
    return true;
}

// Plans afresh instead of using the plan on display, so files added or removed since the last
// preview are taken into account before the user is asked.
void RenameTool::rename()
{
    if (!make_preview())
        return;
    if (mapping.empty()) {
        dialogs::warning(this, QStringLiteral("Aucun fichier à renommer."));
        return;
    }
    const auto count = qulonglong(mapping.size());
    if (!confirmed_and_clear(mapping, QStringLiteral("Renommer %1 fichiers ?").arg(count)))
        return;
    try {
        if (!carry_out_all_or_nothing(mapping))
            return;
        // Remembered before the history is written: if that write throws, the files already have
        // their new names and the undo must still be on offer.
        remember_batch(mapping);
        // add_history, not record_history: a history that cannot be written is this action's
        // error, shown below instead of "Renommage terminé.", not a quiet notice.
        add_history(QStringLiteral("Renommage"), QStringLiteral("%1 fichiers dans %2")
                                                     .arg(count)
                                                     .arg(paths::last_component(folder->text())));
        dialogs::info(this, QStringLiteral("Renommage terminé."));
        // Lists the folder again under its new names. The folder field is not touched, so the
        // batch just remembered survives this.
        make_preview();
    } catch (const std::exception &failure) {
        // StoreError and RenameFailure both carry the system's message, in UTF-8.
        dialogs::error(this, failure::error_text(QString::fromUtf8(failure.what())));
    }
}

bool RenameTool::refuse_unfit_names(const rename_plan::Mapping &plan)
{
    const auto reason = rename_plan::unfit_name(plan, os, name_limit);
    if (reason)
        dialogs::error(this, failure::error_text(*reason));
    return bool(reason);
}

// Handles RenameFailure alone; any other exception goes on to the handler in rename() or undo().
// On false the error has already been shown, so callers just return.
bool RenameTool::carry_out_all_or_nothing(const rename_plan::Mapping &plan)
{
    try {
        rename_plan::carry_out(plan, renamer);
        return true;
    } catch (const rename_plan::RenameFailure &failure) {
        // carry_out has put every file it could back under its name from before.
        QString text = failure::error_text(QString::fromUtf8(failure.what()));
        if (failure.strays.empty()) {
            text += QStringLiteral("\nAucun fichier n’a été renommé.");
        } else {
            text +=
                QStringLiteral("\nLes autres fichiers ont repris leur nom ; fichier(s) resté(s) "
                               "sous un autre nom :");
            for (const auto &stray : failure.strays)
                text += QStringLiteral("\n%1 (nom d’origine : %2)")
                            .arg(shown::name(stray.present.filename()),
                                 shown::name(stray.original.filename()));
        }
        dialogs::error(this, text);
        return false;
    }
}

// Needs `folder`, and creates the watcher, the timer and the note that remember_batch() and
// forget_batch() use without a null test.
void RenameTool::build_undo_controls(QWidget *buttons, QHBoxLayout *row)
{
    undo_button = button(
        QStringLiteral("Annuler le renommage"), [this] { undo(); }, buttons);
    undo_button->setObjectName(QStringLiteral("undo"));
    undo_button->hide();
    row->addLayout(padded(undo_button, 5));

    LabelOptions muted = LabelOptions::muted();
    undo_note = label(QString(), container, muted);
    undo_note->setObjectName(QStringLiteral("undo_note"));
    undo_note->setContentsMargins(0, 6, 0, 0);
    undo_note->hide();
    content->addWidget(undo_note, 0, Qt::AlignHCenter);

    // Any edit of the folder field, a chosen folder included, ends the offer.
    connect(folder, &QLineEdit::textChanged, this, [this] { forget_batch(); });
    // Files moved away by another program: checked shortly after the folder changes on disk.
    watcher = new QFileSystemWatcher(this);
    recheck = new QTimer(this);
    // A change restarts the running timer, so a burst gives one check, 200 ms after its last
    // change: changes at 0, 50 and 120 ms lead to a single check at 320 ms.
    recheck->setSingleShot(true);
    recheck->setInterval(200);
    connect(watcher, &QFileSystemWatcher::directoryChanged, recheck, qOverload<>(&QTimer::start));
    // The result is dropped because the effect is what counts: batch_in_place() withdraws the
    // batch itself when a file is gone.
    connect(recheck, &QTimer::timeout, this, [this] { run_guarded([this] { batch_in_place(); }); });
}

// Forgetting first removes the watch on the previous batch's folder and clears an old note. The
// plan covers one folder, so the parent of its first target is the one to watch; the empty test
// protects front().
void RenameTool::remember_batch(const rename_plan::Mapping &plan)
{
    forget_batch();
    last_batch = Batch{plan, folder->text()};
    // Changes nowhere else, so an equal serial later proves that `last_batch` is still this batch
    // and not a newer one.
    ++batch_serial;
    if (!plan.empty())
        watcher->addPath(paths::display(plan.front().target.parent_path()));
    undo_button->show();
}

// The one way a batch ends, whether undone, replaced or withdrawn. Batch, watch, pending check and
// button go together; an empty `note` also hides the label, so editing the folder field removes an
// earlier message.
void RenameTool::forget_batch(const QString &note)
{
    last_batch.reset();
    if (const QStringList watched = watcher->directories(); !watched.isEmpty())
        watcher->removePaths(watched);
    recheck->stop();
    undo_button->hide();
    undo_note->setText(note);
    undo_note->setVisible(!note.isEmpty());
}

// Without a batch the answer is false and no note changes, so a check that fires after a
// withdrawal does no harm.
bool RenameTool::batch_in_place()
{
    if (!last_batch)
        return false;
    const auto missing = rename_plan::first_missing_target(last_batch->done);
    if (!missing)
        return true;
    // The text is built as the argument, before forget_batch() resets `last_batch`; resetting
    // first would leave nothing to name the file from.
    forget_batch(unable_to_undo(*last_batch, missing));
    return false;
}

QString RenameTool::unable_to_undo(const Batch &batch, std::optional<std::size_t> missing)
{
    if (batch.done.empty())
        return QString();
    // With `missing` at 2 the third pair is named, with no value the first. The empty test above
    // keeps index 0 valid.
    const auto &pair = batch.done[missing.value_or(0)];
    return QStringLiteral("Annulation impossible : %1 n’est plus là où le renommage l’a laissé.")
        .arg(shown::name(pair.target.filename()));
}

// The question comes first because it can stay open for long: the conflict test then sees the
// folder as it is after the answer, just before the renaming.
bool RenameTool::confirmed_and_clear(const rename_plan::Mapping &plan, const QString &question)
{
    if (!dialogs::ask_yes_no(this, question, dialogs::Default::No))
        return false;
    if (rename_plan::has_conflict(plan)) {
        dialogs::error(this, QStringLiteral("Conflit de noms détecté. Opération annulée."));
        return false;
    }
    return !refuse_unfit_names(plan);
}

void RenameTool::undo()
{
    if (!batch_in_place())
        return;
    // Taken before the question: while it is open the folder watcher may withdraw the batch.
    const Batch batch = *last_batch;
    // Kept beside the copy so that, after the question, a withdrawn batch and one replaced by
    // another can both be told from the one asked about.
    const auto serial = batch_serial;
    const rename_plan::Mapping back = rename_plan::reversed(batch.done);
    const auto count = qulonglong(back.size());
    if (!confirmed_and_clear(back, QStringLiteral("Rétablir les %1 noms d'origine ?").arg(count)))
        return;
    // Withdrawn meanwhile: the note says why, and nothing moves.
    if (!last_batch || batch_serial != serial) {
        // A note already there gives the reason and stays. An empty one means the batch went
        // without a message, so the reason is worked out from the copy, `last_batch` possibly
        // being empty.
        if (undo_note->text().isEmpty())
            forget_batch(unable_to_undo(batch, rename_plan::first_missing_target(batch.done)));
        return;
    }
    // Looks at the disk again, since a file may have moved during the question while the delayed
    // check has not yet run.
    if (!batch_in_place())
        return;
    try {
        // On a failure the batch stays remembered: files put back are at their targets again, so
        // the undo can be tried once more. A stray is found missing by the next batch_in_place().
        if (!carry_out_all_or_nothing(back))
            return;
        // Comes before the history write, so that an undo already carried out is not offered again
        // when that write fails.
        forget_batch();
        // As for the renaming, a failed history write is the undo's error.
        add_history(QStringLiteral("Renommage"),
                    QStringLiteral("Annulation : %1 fichiers dans %2")
                        .arg(QString::number(count), paths::last_component(batch.folder_text)));
        dialogs::info(this, QStringLiteral("Annulation terminée."));
        make_preview();
    } catch (const std::exception &failure) {
        dialogs::error(this, failure::error_text(QString::fromUtf8(failure.what())));
    }
}
