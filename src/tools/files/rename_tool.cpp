/*
 * Builds the window for renaming a folder's files in bulk and carries out the work. The
 * constructor lays out the form, the preview list and the buttons. A dropped folder, a chosen
 * folder and the "Aperçu" button all end in make_preview(), which reads the fields and refills
 * `mapping` and `lines` together. rename() does not rely on the plan already on screen: it
 * rebuilds it, asks for confirmation, looks for conflicts and then hands the same `mapping` to
 * rename_plan::carry_out().
 */
#include "tools/files/rename_tool.h"

#include "common/paths.h"
#include "store/history.h"
#include "ui/dialogs.h"
#include "ui/file_drop.h"
#include "ui/number_field.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

namespace {

// The field with its padding left and right, as a cell of the form grid.
QHBoxLayout *padded(QWidget *widget, int pad_x)
{
    // Made without a parent: the layout that receives it through addLayout() takes ownership.
    auto *box = new QHBoxLayout;
    box->setContentsMargins(pad_x, 0, pad_x, 0);
    box->addWidget(widget);
    return box;
}

} // namespace

RenameTool::RenameTool(QWidget *master)
    : ToolWindow(master, QStringLiteral("Renommage de fichiers par lot"), QStringLiteral("820x590"))
{
    auto *form = new QWidget(container);
    form->setObjectName(QStringLiteral("form"));
    auto *grid = new QGridLayout(form);
    grid->setContentsMargins(0, 0, 0, 0);
    // No spacing between columns: the gaps beside the fields come from padded().
    grid->setHorizontalSpacing(0);
    // The two fields of one colour would otherwise read as one block (a classic entry keeps
    // a one-pixel highlight ring around itself).
    grid->setVerticalSpacing(2);
    // Column 1 takes the spare width, so the fields stretch while the labels and the button keep
    // their own size.
    grid->setColumnStretch(1, 1);

    auto row_label = [&](const QString &text, int row) {
        QLabel *label_widget = label(text, form);
        label_widget->setContentsMargins(0, 6, 0, 6);
        grid->addWidget(label_widget, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        return label_widget;
    };

    QLabel *folder_label = row_label(QStringLiteral("Dossier"), 0);
    folder = entry(QStringLiteral("folder"), QStringLiteral("Dossier"), 7, form);
    folder_label->setBuddy(folder);
    grid->addLayout(padded(folder, 8), 0, 1);
    QPushButton *choose_button = button(
        QStringLiteral("Choisir"), [this] { choose(); }, form);
    choose_button->setObjectName(QStringLiteral("choose"));
    grid->addWidget(choose_button, 0, 2);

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
    // The stretch takes up the rest of the row, unlike the two fields above, which fill theirs.
    start_box->addStretch(1);
    grid->addLayout(start_box, 2, 1);
    content->addWidget(form);

    // Owned by the window, since setModel() does not make the view the owner of its model.
    lines = new QStringListModel(this);
    preview = new QListView(container);
    preview->setObjectName(QStringLiteral("preview"));
    preview->setAccessibleName(QStringLiteral("Aperçu du renommage"));
    preview->setModel(lines);
    preview->setFont(theme::font(theme::MONO_FAMILY, 10));
    preview->setFrameShape(QFrame::NoFrame);
    preview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // One height for every line: the view then never measures 10,000 rows one by one.
    preview->setUniformItemSizes(true);
    // Without scroll bars, a long list is still scrolled with the wheel or the keyboard.
    preview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    preview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    theme::style_field(preview);
    content->addSpacing(15);
    content->addWidget(preview, 1);
    content->addSpacing(15);

    auto *buttons = new QWidget(container);
    auto *row = bare_row(buttons);
    QPushButton *preview_button = button(
        QStringLiteral("Aperçu"), [this] { show_preview(); }, buttons);
    preview_button->setObjectName(QStringLiteral("show_preview"));
    QPushButton *rename_button = button(
        QStringLiteral("Renommer"), [this] { rename(); }, buttons, theme::WARNING);
    rename_button->setObjectName(QStringLiteral("rename"));
    row->addLayout(padded(preview_button, 5));
    row->addLayout(padded(rename_button, 5));
    content->addWidget(buttons, 0, Qt::AlignHCenter);

    // Each call puts its second widget right after its first, so the pairs have to run from the
    // start of the chain to its end.
    setTabOrder(folder, choose_button);
    setTabOrder(choose_button, prefix);
    setTabOrder(prefix, start);
    setTabOrder(start, preview);
    setTabOrder(preview, preview_button);
    setTabOrder(preview_button, rename_button);

    accept_folder_drops();
}

void RenameTool::accept_folder_drops()
{
    new FileDrop(folder, FileDrop::Kind::Folder, 1, 1, {}, [this](const QStringList &paths) {
        folder->setText(paths.front());
        show_preview();
    });
}

void RenameTool::choose()
{
    // With nothing picked, the field, the list and the plan stay as they were.
    const auto picked = dialogs::choose_folder(this);
    if (!picked)
        return;
    folder->setText(*picked);
    show_preview();
}

// Drops the result of make_preview(): a stop already shows as an empty list. rename() calls
// make_preview() itself because it needs that result.
void RenameTool::show_preview()
{
    make_preview();
}

bool RenameTool::make_preview()
{
    // Both are emptied first, so a stop below leaves no old plan behind that rename() could act
    // on.
    lines->setStringList({});
    mapping.clear();
    // The start number goes in as a callable: the field is read when the plan asks for it, not
    // before the call.
    auto result = rename_plan::make_preview(paths::field_path(folder->text()), prefix->text(),
                                            [this] { return start->value(); });
    if (result.stop)
        return false;
    mapping = std::move(result.mapping);
    QStringList text;
    text.reserve(qsizetype(mapping.size()));
    for (const auto &pair : mapping)
        text.append(rename_plan::preview_line(pair));
    // Set in one go, so the view sees a single model reset instead of one change per row.
    lines->setStringList(text);
    return true;
}

void RenameTool::rename()
{
    // The fields may have changed since the last preview, for example a prefix typed afterwards;
    // the plan must match what they say now.
    if (!make_preview())
        return;
    // An empty plan is not a stop: make_preview() returned true, there is just nothing to do.
    if (mapping.empty()) {
        dialogs::warning(this, QStringLiteral("Aucun fichier à renommer."));
        return;
    }
    const auto count = qulonglong(mapping.size());
    if (!dialogs::ask_yes_no(this, QStringLiteral("Renommer %1 fichiers ?").arg(count)))
        return;
    // Checked before carry_out(), so a conflict ends the operation with no file renamed.
    if (rename_plan::has_conflict(mapping)) {
        dialogs::error(this, QStringLiteral("Conflit de noms détecté. Opération annulée."));
        return;
    }
    // An exception from carry_out() skips the history entry, the closing message and the new
    // preview.
    try {
        rename_plan::carry_out(mapping, renamer);
        // The count goes in first and the folder name last: a name containing "%1" is then not
        // taken for a marker.
        add_history(QStringLiteral("Renommage"), QStringLiteral("%1 fichiers dans %2")
                                                     .arg(count)
                                                     .arg(paths::last_component(folder->text())));
        dialogs::info(this, QStringLiteral("Renommage terminé."));
        // `mapping` still holds the plan just carried out; this replaces it with one for the
        // folder as it now stands.
        make_preview();
    } catch (const std::exception &failure) {
        // StoreError and RenameFailure both carry the system's message, in UTF-8.
        dialogs::error(this, QStringLiteral("Erreur : ") + QString::fromUtf8(failure.what()));
    }
}
