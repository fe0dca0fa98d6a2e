/*
 * Builds the search window and runs its searches. scan checks the fields, empties the view and
 * hands the walk to LongWork, whose callbacks show the result, clear the status after a failure or
 * put the earlier list back after a stop. show_found gives the list and the map the same tree, so
 * a node number means the same file in both and a file chosen on the map can select its line. The
 * reset signal of the list model switches the export button on and off.
 */
#include "tools/files/space/large_files_tool.h"

#include "common/failure.h"
#include "common/paths.h"
#include "platform/file_manager.h"
#include "platform/process.h"
#include "tools/files/space/disk_map_view.h"
#include "tools/files/space/large_file_list.h"
#include "tools/files/space/large_files.h"
#include "tools/files/space/large_files_csv.h"
#include "ui/dialogs.h"
#include "ui/file_drop.h"
#include "ui/history_record.h"
#include "ui/keyboard.h"
#include "ui/long_work.h"
#include "ui/number_field.h"
#include "ui/path_field.h"
#include "ui/unlisted_line.h"
#include "ui/worker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

// What the work step hands to the callbacks. The status text is made along with the tree, so
// showing the result only has to set it.
struct Search
{
    files::LargeFileTree found; // every file and folder, for the map, and the listed ones
    QString status;
};

} // namespace

LargeFilesTool::LargeFilesTool(QWidget *master) : LargeFilesTool(master, Outside{})
{
}

LargeFilesTool::LargeFilesTool(QWidget *master, Outside outside)
    : ToolWindow(master, QStringLiteral("Recherche de fichiers volumineux"),
                 QStringLiteral("900x620")),
      os(outside.os)
{
    auto *top = new QWidget(container);
    auto *row = bare_row(top);
    folder_field =
        new PathField(PathField::Kind::Folder,
                      {.object_name = QStringLiteral("folder"),
                       .accessible_name = QStringLiteral("Dossier à analyser"),
                       .chooser_name = QStringLiteral("choose"),
                       .chooser_text = QStringLiteral("Dossier"),
                       .chooser_accessible = QStringLiteral("Choisir le dossier à analyser"),
                       .spacing = 8},
                      top);
    folder = folder_field->edit();
    QPushButton *choose_button = folder_field->chooser();
    row->addWidget(folder_field, 1);
    row->addSpacing(18); // 8 after "Dossier", 10 before the label
    QLabel *limit_label = label(QStringLiteral("Minimum (Mo)"), top);
    row->addWidget(limit_label);
    row->addSpacing(4);
    limit = new WholeNumberField(1, 100000, 100, top);
    limit->setObjectName(QStringLiteral("limit"));
    limit->setAccessibleName(QStringLiteral("Taille minimale en Mo"));
    limit->set_width_chars(8);
    limit_label->setBuddy(limit);
    row->addWidget(limit);
    row->addSpacing(8);
    QPushButton *scan_button = button(
        QStringLiteral("Analyser"), [this] { scan(); }, top);
    scan_button->setObjectName(QStringLiteral("scan"));
    row->addWidget(scan_button);
    content->addWidget(top);

    LabelOptions muted = LabelOptions::muted();
    status = label(QString(), container, muted);
    status->setObjectName(QStringLiteral("status"));
    status->setContentsMargins(0, 10, 0, 10);
    content->addWidget(status);
    unlisted = new UnlistedLine(container);
    unlisted->setObjectName(QStringLiteral("unlisted"));
    unlisted->setContentsMargins(0, 0, 0, 10);
    content->addWidget(unlisted);

    lines = new LargeFileList(this);
    lines->setObjectName(QStringLiteral("lines"));
    list = list_view(QStringLiteral("list"), QStringLiteral("Fichiers trouvés"), lines,
                     theme::font(theme::MONO_FAMILY, 9));
    // A stacked widget shows the first page it is given, so the window opens on the list;
    // build_map adds the map as the second page.
    area = new QStackedWidget(container);
    area->setObjectName(QStringLiteral("area"));
    area->addWidget(list);
    content->addWidget(area, 1);

    // Both calls connect to the list, and build_map also adds a page to the area, so those widgets
    // must exist by now. The tab order below in turn needs the buttons made here.
    build_map(scan_button);
    build_export_and_reveal(row);

    setTabOrder(folder, choose_button);
    setTabOrder(choose_button, limit);
    setTabOrder(limit, scan_button);
    setTabOrder(scan_button, export_button);
    setTabOrder(export_button, list);
    // These two calls put the map button between its neighbours: the focus goes from the scan
    // button to the map button, then to the export button and the list.
    setTabOrder(scan_button, map_button);
    setTabOrder(map_button, export_button);

    keyboard::enter_presses({folder, limit}, scan_button);
    long_work = new LongWork(this, scan_button, status);
    long_work->report_to({status}, status, list);
    accept_folder_drops();
}

void LargeFilesTool::accept_folder_drops()
{
    // long_work is read at the time of a drop, not when the condition is set, so a drop is refused
    // just while a search runs.
    folder_field->drop()->set_accepting([this] { return !long_work->running(); });
}

void LargeFilesTool::choose()
{
    folder_field->choose();
}

void LargeFilesTool::scan()
{
    // One button both starts and stops. When there was a search to cancel, the click is used up
    // and no new search begins.
    if (long_work->cancel())
        return;
    const QString typed = folder->text();
    if (!paths::is_folder(paths::field_path(typed))) {
        dialogs::error(this, QStringLiteral("Dossier introuvable."));
        return;
    }
    // Like the folder test above, this comes before anything is emptied, so a wrong entry leaves
    // the earlier results on screen.
    const auto mebibytes = limit->value();
    if (!mebibytes) {
        status->setText(QStringLiteral("Indique un nombre entier de Mo."));
        return;
    }
    // The walk starts from the folder as written, so each listed path begins with it.
    const std::filesystem::path root =
        typed.isEmpty() ? std::filesystem::path(".") : paths::from_text(typed);
    // An entry of 100 gives 104857600 bytes, and a file of exactly that size is listed.
    const std::uint64_t minimum = files::threshold_bytes(*mebibytes);
    // A stopped search leaves the list as it was before.
    const std::shared_ptr<const files::SizeTree> kept_sizes = lines->tree();
    // nodes() returns a reference into the model, so the copy has to be made before show_found
    // empties it. The shared pointer above keeps the old tree alive as well, which means that the
    // old and the new tree can both be in memory during a search.
    const std::vector<std::uint32_t> kept_nodes = lines->nodes();
    const std::vector<std::filesystem::path> kept_unlisted = unlisted->folders();
    // Emptying the model also sends its reset signal, which disables the export button until there
    // are rows again.
    show_found(nullptr, {});
    unlisted->show_folders({});
    const QString lead = QStringLiteral("Analyse en cours…");
    status->setText(lead);
    long_work->start(Worker<Search>{
        .work =
            [root, minimum](const task::Control &control) {
                // The work uses copies of the folder and the threshold and touches no widget. A
                // stop leaves this call by an exception, so no partial result reaches the done
                // step.
                files::LargeFileTree found = files::find_large_file_tree(
                    root, minimum, platform::current_os(), tree::native_walk(), &control);
                // The counts are read here because the next line moves the result away.
                QString text = files::large_files_status(found.found.size(), found.errors);
                return Search{std::move(found), std::move(text)};
            },
        .done =
            [this](const Search &search) {
                // The result is const here: the tree is shared and the node list copied, so the
                // history step can still read the number of files.
                show_found(search.found.tree, search.found.found);
                status->setText(search.status);
                unlisted->show_folders(search.found.unlisted);
            },
        .after_post =
            [](const Search &search) {
                record_history(QStringLiteral("Fichiers volumineux"),
                               QStringLiteral("%1 résultat(s)").arg(search.found.found.size()));
            },
        .failed = [this](const QString &) { status->clear(); },
        .stopped =
            [this, kept_sizes, kept_nodes, kept_unlisted] {
                // A failed search leaves the list and the map empty, but a stopped one gets back
                // the tree, nodes and unlisted folders saved before the start. Setting them resets
                // the model, which enables the export button again if there are rows.
                show_found(kept_sizes, kept_nodes);
                status->setText(LongWork::stopped_text());
                unlisted->show_folders(kept_unlisted);
            },
        .progress =
            [this, lead](const task::Control &control) {
                status->setText(task::progress_text(lead, control.snapshot()));
            },
    });
}

void LargeFilesTool::build_map(QPushButton *after)
{
    // The cast relies on the constructor having placed this button in the horizontal row of its
    // parent.
    auto *row = static_cast<QHBoxLayout *>(after->parentWidget()->layout());
    // The positions count from the scan button: if it stands at index 6, the space goes to 7 and
    // the map button to 8.
    row->insertSpacing(row->indexOf(after) + 1, 8);
    // The click handler is empty because the toggled signal below does the work.
    FlatButton *toggle = button(
        QStringLiteral("Carte"), [] {}, after->parentWidget());
    toggle->setObjectName(QStringLiteral("map_toggle"));
    toggle->setCheckable(true);
    // Checked, the button keeps a darker colour.
    FlatLook look = toggle->look();
    look.checked_background = theme::ACCENT.darker(140);
    toggle->set_look(look);
    map_button = toggle;
    row->insertWidget(row->indexOf(after) + 2, map_button);

    map = new DiskMap(area);
    map->setObjectName(QStringLiteral("map"));
    area->addWidget(map);
    // Toggling only changes the page, since show_found fills the map whether or not it is visible.
    // The cast gives both branches of the condition one pointer type.
    connect(map_button, &QPushButton::toggled, this,
            [this](bool on) { area->setCurrentWidget(on ? static_cast<QWidget *>(map) : list); });
    connect(map->view, &DiskMapView::fileChosen, this, &LargeFilesTool::select_node);
    connect(map->view, &DiskMapView::revealRequested, this, [this](std::uint32_t node) {
        run_guarded([this, node] { reveal_file(map->view->tree()->path(node)); });
    });
    setTabOrder(list, map->up);
    setTabOrder(map->up, map->view);
}

// The map holds files of every size and the list only those from the minimum up. A smaller file
// therefore has no row, and the selection is cleared so that it does not stay on another file.
void LargeFilesTool::select_node(std::uint32_t node)
{
    // The map always shows the tree of the list.
    if (const int row = lines->row_of(node); row >= 0)
        list->setCurrentIndex(lines->index(row, 0));
    else
        list->clearSelection();
}

void LargeFilesTool::build_export_and_reveal(QHBoxLayout *row)
{
    row->addSpacing(8);
    export_button = button(
        QStringLiteral("Exporter…"), [this] { export_list(); }, row->parentWidget());
    export_button->setObjectName(QStringLiteral("export"));
    // No reset signal has come yet at this point, so the button must start disabled by hand.
    export_button->setEnabled(false);
    row->addWidget(export_button);
    // A search empties the list when it starts.
    connect(lines, &QAbstractItemModel::modelReset, this,
            [this] { export_button->setEnabled(lines->rowCount() > 0); });
    connect(list, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex &line) { run_guarded([this, line] { reveal(line); }); });
    // The current index is read when a key is pressed; it is invalid if no line is current, which
    // reveal checks.
    keyboard::reveal_on_keys(list, [this] { reveal(list->currentIndex()); });
}

void LargeFilesTool::show_found(std::shared_ptr<const files::SizeTree> tree,
                                std::vector<std::uint32_t> nodes)
{
    // The list gets a copy of the pointer before the map takes it by move. In the other order the
    // list would receive a null tree and drop its nodes.
    lines->set_files(tree, std::move(nodes));
    map->set_tree(std::move(tree));
}

void LargeFilesTool::export_list()
{
    if (lines->rowCount() == 0)
        return;
    const auto path = dialogs::choose_save_file(this, QStringLiteral("fichiers-volumineux.csv"));
    if (!path)
        return;
    // Counts the rows already handed over. The callback appends one row per call, in list order,
    // and returns false once none is left, so the rows are not all built beforehand.
    std::size_t next = 0;
    const auto failure =
        csv::save(*path, csv::large_files_header(), [this, &next](QByteArray &out) {
            if (next >= std::size_t(lines->rowCount()))
                return false;
            csv::append_large_file_row(out, lines->file(int(next++)));
            return true;
        });
    if (failure)
        dialogs::error(this, failure::error_text(*failure));
}

void LargeFilesTool::reveal(const QModelIndex &line)
{
    // Besides an invalid index this refuses a row past the end, which file() would use to read
    // outside the node list.
    if (!line.isValid() || line.row() >= lines->rowCount())
        return;
    reveal_file(lines->file(line.row()).path);
}

void LargeFilesTool::reveal_file(const std::filesystem::path &file)
{
    // The command depends on the system given at construction, not on the running one. A value
    // comes back only when the start failed, and it is the text to show.
    if (const auto failure =
            platform::processes().start_detached(platform::reveal_command(file, os)))
        dialogs::error(this,
                       QStringLiteral("Impossible d’ouvrir l’emplacement :\n%1").arg(*failure));
}
