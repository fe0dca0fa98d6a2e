/*
 * Shows the comparison of two folders in a window, from the choice of the folders to the table,
 * its filter and its CSV export. `compare` checks both fields, empties the table and starts the
 * background work; `done` moves the new rows into `results`, and `refresh_tree` has the model list
 * the places of those to show. The model copies no row: display, opening and export all reach a
 * row through its place in `results`. Any change to `results` therefore needs a refill of the
 * model before the table is used again.
 */
#include "tools/files/compare/folder_compare_tool.h"

#include "common/failure.h"
#include "common/paths.h"
#include "common/shown_name.h"
#include "platform/file_manager.h"
#include "platform/process.h"
#include "tools/files/compare/comparison_csv.h"
#include "ui/dialogs.h"
#include "ui/file_drop.h"
#include "ui/history_record.h"
#include "ui/keyboard.h"
#include "ui/long_work.h"
#include "ui/path_field.h"
#include "ui/unlisted_line.h"
#include "ui/worker.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace fs = std::filesystem;
using folder_compare::ComparisonRow;

namespace {

// The width is the one a column starts with; the path's gives way as soon as that column
// stretches.
struct Column
{
    const char16_t *heading;
    int width;
    Qt::Alignment alignment;
};

// The entries stand in the order of the column numbers that `data` switches on, since heading,
// width and alignment are all looked up by that number.
const Column COLUMNS[FolderCompareModel::COLUMN_COUNT] = {
    {u"État", 135, Qt::AlignLeft},         {u"Chemin relatif", 390, Qt::AlignLeft},
    {u"Taille A", 90, Qt::AlignRight},     {u"Taille B", 90, Qt::AlignRight},
    {u"Modifié A", 130, Qt::AlignHCenter}, {u"Modifié B", 130, Qt::AlignHCenter},
};

} // namespace

FolderCompareModel::FolderCompareModel(QObject *parent) : QAbstractTableModel(parent)
{
}

// Keeps the pointer, so `rows` must live until the next fill. What is stored is the place of each
// row that passes the filter: for the states Identical, Different, OnlyA with only_differences
// set, shown_ becomes {1, 2}. A null `rows` leaves the table empty.
void FolderCompareModel::fill(const std::vector<ComparisonRow> *rows, bool only_differences)
{
    beginResetModel();
    rows_ = rows;
    shown_.clear();
    if (rows) {
        shown_.reserve(rows->size());
        for (std::size_t i = 0; i < rows->size(); ++i)
            if (!only_differences || (*rows)[i].state != folder_compare::RowState::Identical)
                shown_.push_back(int(i));
    }
    // Asks for the spare room back: the reserve above counted the rows that the filter then left
    // out, and an emptied table would otherwise hold on to the room of the previous one.
    shown_.shrink_to_fit();
    // Emits modelReset, on which the export button reads rowCount(), so shown_ has to be final by
    // now.
    endResetModel();
}

// Turns a row of the table into its place in the full rows: with shown_ at {1, 2}, row 0 gives 1
// and row 2 gives -1. The row of an invalid index is -1 and gives -1 as well, which `data` relies
// on.
int FolderCompareModel::position(int row) const
{
    return row >= 0 && row < int(shown_.size()) ? shown_[std::size_t(row)] : -1;
}

// The place in the full rows rather than in the table, so a row keeps its identifier when the
// filter hides others. It is the same text that `data` returns for IdentifierRole.
QString FolderCompareModel::identifier(int row) const
{
    const int i = position(row);
    return i < 0 ? QString() : QString::number(i);
}

// A tag does not tell the state: OnlyA, OnlyB and ReadError all give "absent".
QString FolderCompareModel::tag(folder_compare::RowState state)
{
    return QString::fromLatin1(folder_compare::look(state).tag);
}

QColor FolderCompareModel::tag_color(folder_compare::RowState state)
{
    // The 0xRRGGBB value has no alpha; fromRgb ignores that byte and gives an opaque colour.
    return QColor::fromRgb(folder_compare::look(state).color);
}

// A valid parent is itself a row, and rows have no children here; answering the full count for it
// would make the tree view nest the table under each of its rows.
int FolderCompareModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(shown_.size());
}

int FolderCompareModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : COLUMN_COUNT;
}

QVariant FolderCompareModel::data(const QModelIndex &index, int role) const
{
    const int i = position(index.row());
    if (!rows_ || i < 0)
        return {};
    // Texts are made for the cell being asked about and not stored, so a large table costs no
    // formatting until its cells are shown.
    const ComparisonRow &row = (*rows_)[std::size_t(i)];
    switch (role) {
    case Qt::DisplayRole:
        switch (index.column()) {
        case Etat:
            return folder_compare::state_text(row.state);
        case Chemin:
            return shown::name(row.rel);
        case TailleA:
            return folder_compare::format_size(row.a_size);
        case TailleB:
            return folder_compare::format_size(row.b_size);
        case DateA:
            return folder_compare::format_date(row.a_date);
        case DateB:
            return folder_compare::format_date(row.b_date);
        }
        return {};
    case Qt::ForegroundRole:
        return tag_color(row.state);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(COLUMNS[index.column()].alignment | Qt::AlignVCenter);
    case IdentifierRole:
        return QString::number(i);
    }
    return {};
}

QVariant FolderCompareModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // The section indexes COLUMNS directly below, so one out of range has to stop here.
    if (orientation != Qt::Horizontal || section < 0 || section >= COLUMN_COUNT)
        return {};
    if (role == Qt::DisplayRole)
        return QString::fromUtf16(COLUMNS[section].heading);
    return {};
}

FolderCompareView::FolderCompareView(QWidget *parent) : QTreeView(parent)
{
}

// Lets the path stretch while the other columns leave it at least PATH_MIN_WIDTH, and otherwise
// fixes it at that width, so the table scrolls sideways instead of squeezing the path. At their
// starting widths the others take 135 + 90 + 90 + 130 + 130 = 575 pixels, so the path stretches
// once the viewport is 575 + PATH_MIN_WIDTH wide.
void FolderCompareView::keep_path_readable()
{
    QHeaderView *columns = header();
    // Resize events can come before the model is set, when the header has no path column to
    // adjust.
    if (!model() || columns->count() <= FolderCompareModel::Chemin)
        return;
    int others = 0;
    for (int column = 0; column < columns->count(); ++column) {
        if (column != FolderCompareModel::Chemin)
            others += columns->sectionSize(column);
    }
    const bool stretch = viewport()->width() - others >= PATH_MIN_WIDTH;
    const auto mode = stretch ? QHeaderView::Stretch : QHeaderView::Interactive;
    // With the mode unchanged nothing is touched, so a path column that the user has dragged to
    // another width keeps it through later resizes.
    if (columns->sectionResizeMode(FolderCompareModel::Chemin) == mode)
        return;
    // The mode comes before the width, because Qt does not let a stretched section be resized by
    // code.
    columns->setSectionResizeMode(FolderCompareModel::Chemin, mode);
    if (!stretch)
        columns->resizeSection(FolderCompareModel::Chemin, PATH_MIN_WIDTH);
}

bool FolderCompareView::viewportEvent(QEvent *event)
{
    // The viewport also narrows when the vertical scrollbar appears.
    if (event->type() == QEvent::Resize)
        keep_path_readable();
    return QTreeView::viewportEvent(event);
}

// A plain left click on an empty area would make the base class clear the selection; such a press
// stops here, and the view just takes the focus.
void FolderCompareView::mousePressEvent(QMouseEvent *event)
{
    if (!indexAt(event->position().toPoint()).isValid()) {
        setFocus(Qt::MouseFocusReason);
        event->accept();
        return;
    }
    QTreeView::mousePressEvent(event);
}

void FolderCompareView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        QTreeView::mouseDoubleClickEvent(event);
        return;
    }
    // The first press of a double-click has selected its row; a double-click that comes alone
    // selects as that press would have.
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && !selectionModel()->isSelected(index))
        QTreeView::mousePressEvent(event);
    event->accept();
    // The signal carries no index and is sent even when the double-click falls on no row: its
    // receiver works from the selection.
    emit double_clicked();
}

FolderCompareTool::FolderCompareTool(QWidget *master) : FolderCompareTool(master, Outside{})
{
}

// The order of the build calls matters twice. Each adds its part at the end of `content`, so it is
// also the order from top to bottom; and later parts use earlier ones: the table's reset handler
// enables the export button made by build_actions, and build_hints attaches its keys to `tree`.
FolderCompareTool::FolderCompareTool(QWidget *master, Outside outside)
    : ToolWindow(master, QStringLiteral("Comparer deux dossiers"), QStringLiteral("1080x690")),
      os(outside.os)
{
    QWidget *choose_buttons[2] = {};
    build_folder_rows(choose_buttons);
    build_actions();
    build_tree();
    build_hints();

    // Each call places its second widget right after its first, so every pair starts with the
    // widget that ended the one before; a pair left out would break the chain.
    setTabOrder(folder_a, choose_buttons[0]);
    setTabOrder(choose_buttons[0], folder_b);
    setTabOrder(folder_b, choose_buttons[1]);
    setTabOrder(choose_buttons[1], compare_button);
    setTabOrder(compare_button, only_differences);
    setTabOrder(only_differences, export_button);
    setTabOrder(export_button, tree);

    keyboard::enter_presses({folder_a, folder_b}, compare_button);
    long_work = new LongWork(this, compare_button, status);
    long_work->report_to({status}, status, tree);
    accept_folder_drops();
}

// "Dossier A" and "Dossier B", each with its field and its chooser.
void FolderCompareTool::build_folder_rows(QWidget *choose_buttons[2])
{
    for (int side = 0; side < 2; ++side) {
        const QString name = side == 0 ? QStringLiteral("Dossier A") : QStringLiteral("Dossier B");
        auto *line = new PathField(
            PathField::Kind::Folder,
            {.caption = name,
             .object_name = side == 0 ? QStringLiteral("folder_a") : QStringLiteral("folder_b"),
             .accessible_name = name,
             .chooser_name = side == 0 ? QStringLiteral("choose_a") : QStringLiteral("choose_b"),
             .chooser_accessible = side == 0 ? QStringLiteral("Choisir le dossier A")
                                             : QStringLiteral("Choisir le dossier B")},
            container);
        content->addSpacing(5);
        content->addWidget(line);
        content->addSpacing(5);
        (side == 0 ? field_a : field_b) = line;
        (side == 0 ? folder_a : folder_b) = line->edit();
        // Handed back to the constructor, which puts the choosers in the tab order.
        choose_buttons[side] = line->chooser();
    }
}

// "Comparer", the differences-only filter, "Exporter CSV" and the status line.
void FolderCompareTool::build_actions()
{
    auto *actions = new QWidget(container);
    auto *action_layout = bare_row(actions);
    compare_button = button(
        QStringLiteral("Comparer"), [this] { compare(); }, actions);
    compare_button->setObjectName(QStringLiteral("compare"));
    only_differences = check_box(QStringLiteral("only_differences"),
                                 QStringLiteral("Afficher uniquement les différences"), actions);
    // The filter chooses among the rows already in `results`; nothing is read or compared again.
    connect(only_differences, &QCheckBox::toggled, this,
            [this] { run_guarded([this] { refresh_tree(); }); });
    status = label(QString(), actions, LabelOptions::muted());
    status->setObjectName(QStringLiteral("status"));
    action_layout->addWidget(compare_button);
    action_layout->addSpacing(16);
    action_layout->addWidget(only_differences);
    action_layout->addSpacing(16);
    build_export_button(action_layout);
    action_layout->addStretch(1);
    action_layout->addWidget(status);
    content->addSpacing(10);
    content->addWidget(actions);
    unlisted = new UnlistedLine(container);
    unlisted->setObjectName(QStringLiteral("unlisted"));
    unlisted->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    content->addWidget(unlisted);
    content->addSpacing(8);
}

// The result table over its model, its columns at their widths, the path taking what is left.
void FolderCompareTool::build_tree()
{
    model = new FolderCompareModel(this);
    model->setObjectName(QStringLiteral("model"));
    tree = new FolderCompareView(container);
    tree->setObjectName(QStringLiteral("tree"));
    tree->setAccessibleName(QStringLiteral("Résultat de la comparaison"));
    tree->setModel(model);
    follow_rows_for_export();
    // With the next line, makes the tree view look and behave as a flat table, in keeping with a
    // model whose rows have no children.
    tree->setRootIsDecorated(false);
    tree->setItemsExpandable(false);
    tree->setUniformRowHeights(true); // 100,000 rows lay out without measuring each one
    tree->setAllColumnsShowFocus(true);
    tree->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several rows can be selected, so open_selected_location has to settle on one.
    tree->setSelectionMode(QAbstractItemView::ExtendedSelection);
    tree->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tree->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tree->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    tree->setFont(theme::font(theme::UI_FAMILY, 10));
    theme::style_field(tree);
    QHeaderView *header = tree->header();
    // The path is the column that takes the spare width; a stretched last section would compete
    // with it.
    header->setStretchLastSection(false);
    header->setSectionsMovable(false);
    for (int column = 0; column < FolderCompareModel::COLUMN_COUNT; ++column) {
        tree->setColumnWidth(column, COLUMNS[column].width);
        header->setSectionResizeMode(column, QHeaderView::Interactive);
    }
    // Replaces the mode the loop has just given this column; keep_path_readable changes it again
    // when the room runs short.
    header->setSectionResizeMode(FolderCompareModel::Chemin, QHeaderView::Stretch);
    // A column the user widens can leave the path too little room.
    connect(header, &QHeaderView::sectionResized, tree, [this](int column) {
        // The path's own changes are left out: keep_path_readable resizes that column itself and
        // would be called back from within its own work.
        if (column != FolderCompareModel::Chemin)
            tree->keep_path_readable();
    });
    connect(tree, &FolderCompareView::double_clicked, this,
            [this] { run_guarded([this] { open_selected_location(); }); });
    content->addWidget(tree, 1);
}

// The two hints under the table; the keys they name.
void FolderCompareTool::build_hints()
{
    const LabelOptions muted = LabelOptions::muted();
    QLabel *hint =
        label(QStringLiteral("Double-clique sur une ligne pour ouvrir l’emplacement du fichier."),
              container, muted);
    hint->setObjectName(QStringLiteral("hint"));
    QLabel *keys_hint =
        label(QStringLiteral("Au clavier : Entrée, ou Maj+F10 pour le menu."), container, muted);
    keys_hint->setObjectName(QStringLiteral("keys_hint"));
    auto *hints = new QWidget(container);
    auto *hint_row = bare_row(hints, 8);
    hint->setParent(hints);
    keys_hint->setParent(hints);
    hint_row->addWidget(hint);
    hint_row->addWidget(keys_hint);
    hint_row->addStretch(1);
    content->addSpacing(8);
    content->addWidget(hints);
    keyboard::reveal_on_keys(tree, [this] { open_selected_location(); });
}

// The answer is worked out at each call, not once: false while a comparison runs, true again after
// it ends.
void FolderCompareTool::accept_folder_drops()
{
    for (PathField *field : {field_a, field_b})
        field->drop()->set_accepting([this] { return !long_work->running(); });
}

// Undoes what `compare` did before starting: the earlier rows come back by a move, then the table
// is refilled from them, then the folders not listed return. The status line tells of the stop and
// does not get its earlier counts back.
void FolderCompareTool::restore_after_stop(const std::vector<fs::path> &kept_unlisted)
{
    results = std::move(kept_results);
    kept_results = {};
    refresh_tree();
    status->setText(LongWork::stopped_text());
    unlisted->show_folders(kept_unlisted);
}

FolderCompareTool::~FolderCompareTool()
{
    // `results` goes before the child widgets: the view must not reach it while they go.
    model->fill(nullptr, false);
}

// Any field other than `folder_b` is taken as that of A.
void FolderCompareTool::choose(QLineEdit *field)
{
    (field == folder_b ? field_b : field_a)->choose();
}

void FolderCompareTool::compare()
{
    // A press that cancels must end here: going on would move the emptied `results` over
    // kept_results and lose the rows that a stop is to bring back.
    if (long_work->cancel())
        return;
    // The texts are kept as typed at the start, because `done` names the folders from them in the
    // history, whatever the fields hold by then.
    const QString typed_a = folder_a->text();
    const QString typed_b = folder_b->text();
    const fs::path root_a = paths::field_path(typed_a);
    const fs::path root_b = paths::field_path(typed_b);
    if (!paths::is_folder(root_a) || !paths::is_folder(root_b)) {
        dialogs::error(this, QStringLiteral("Sélectionne deux dossiers valides."));
        return;
    }
    // When either path cannot be resolved, same_folder answers false and the comparison goes
    // ahead.
    if (folder_compare::same_folder(root_a, root_b, os)) {
        dialogs::warning(this, QStringLiteral("Sélectionne deux dossiers différents."));
        return;
    }
    // The earlier rows are set aside by a move, without copying them, until the outcome is known.
    // The explicit empty value matters, as a moved-from vector has no promised content. The refill
    // must follow at once: after a table of three rows, shown_ would still hold {0, 1, 2} over an
    // empty `results`.
    kept_results = std::move(results);
    results = {};
    refresh_tree();
    // Copied before the next line empties the list; the `stopped` handler carries this copy back
    // to restore_after_stop.
    const std::vector<fs::path> kept_unlisted = unlisted->folders();
    unlisted->show_folders({});
    const QString lead = QStringLiteral("Analyse en cours…");
    status->setText(lead);

    // The comparison travels as a shared pointer so that `done` can take its rows without a copy.
    using Outcome = std::shared_ptr<folder_compare::Comparison>;
    // The work captures copies of the two paths and not `this`, so it touches no widget or member
    // of the window; the other handlers are the ones that do.
    long_work->start(Worker<Outcome>{
        .work =
            [root_a, root_b](const task::Control &control) {
                return std::make_shared<folder_compare::Comparison>(
                    folder_compare::work(root_a, root_b, tree::native_walk(), &control));
            },
        .done =
            [this, typed_a, typed_b](const Outcome &outcome) {
                // The new rows replace the earlier ones for good, whose memory is released before
                // the table is filled again.
                kept_results = {};
                done(*outcome, typed_a, typed_b);
            },
        .failed =
            [this](const QString &) {
                // A failure does not bring the earlier rows back as a stop does: they are dropped,
                // and the table stays empty.
                kept_results = {};
                status->clear();
            },
        .stopped = [this, kept_unlisted] { restore_after_stop(kept_unlisted); },
        .progress =
            [this, lead](const task::Control &control) {
                status->setText(task::progress_text(lead, control.snapshot()));
            },
    });
}

void FolderCompareTool::done(folder_compare::Comparison &comparison, const QString &typed_a,
                             const QString &typed_b)
{
    // Takes the rows out of the caller's comparison; its error counts and its unlisted folders are
    // separate members and are still read below.
    results = std::move(comparison.rows);
    refresh_tree();
    // Every row that is not Identical counts as a difference, ReadError included, while the errors
    // are the entries whose status could not be read. With 10 Identical, 2 Different, 1 OnlyA and
    // 1 ReadError rows, and one such entry in B, the text reads "10 identique(s) — 4 différence(s)
    // — 1 erreur(s)".
    const auto counts =
        folder_compare::summarize(results, comparison.errors_a, comparison.errors_b);
    QString text = QStringLiteral("%1 identique(s) — %2 différence(s)")
                       .arg(counts.identical)
                       .arg(counts.different);
    if (counts.errors > 0)
        text += QStringLiteral(" — %1 erreur(s)").arg(counts.errors);
    status->setText(text);
    // Folders that could not be listed enter none of the counts above, so they are shown on a line
    // of their own.
    unlisted->show_folders(comparison.unlisted);
    record_history(QStringLiteral("Comparaison de dossiers"),
                   // One call: a folder named "Budget%2" stays as typed.
                   QStringLiteral("%1 / %2 : %3 différence(s)")
                       .arg(paths::last_component(typed_a), paths::last_component(typed_b),
                            QString::number(counts.different)));
    // The dialog comes last, once the table, the status and the history are complete.
    if (counts.errors > 0)
        dialogs::warning(this,
                         QStringLiteral("Comparaison terminée avec %1 fichier(s) inaccessible(s).")
                             .arg(counts.errors));
}

void FolderCompareTool::refresh_tree()
{
    // The address of `results` stays the same for the life of the window; the places the model
    // draws from it hold until the rows change.
    model->fill(&results, only_differences->isChecked());
}

// Opens one location however many rows are selected: the one highest in the table as shown. With
// rows 7, 3 and 5 selected, that is row 3.
void FolderCompareTool::open_selected_location(QEvent *)
{
    const QModelIndexList selected = tree->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    // selectedRows promises no order, so the topmost is searched for instead of taking the first.
    const auto topmost = std::min_element(
        selected.begin(), selected.end(),
        [](const QModelIndex &x, const QModelIndex &y) { return x.row() < y.row(); });
    const int i = model->position(topmost->row());
    if (i < 0 || std::size_t(i) >= results.size())
        return;
    const ComparisonRow &row = results[std::size_t(i)];
    // The file of A is preferred when both sides have one; a row found in B alone has no a_path
    // and falls back to b_path.
    const std::optional<platform::NativeString> &file = row.a_path ? row.a_path : row.b_path;
    if (!file)
        return;
    // A value returned here is the text of the failure; nothing is returned when the command has
    // started.
    if (const auto failure =
            platform::processes().start_detached(platform::reveal_command(fs::path(*file), os)))
        dialogs::error(this,
                       QStringLiteral("Impossible d’ouvrir l’emplacement :\n%1").arg(*failure));
}

void FolderCompareTool::build_export_button(QHBoxLayout *row)
{
    export_button = button(
        QStringLiteral("Exporter…"), [this] { export_rows(); }, row->parentWidget());
    export_button->setObjectName(QStringLiteral("export"));
    // The table starts empty; follow_rows_for_export enables the button once a reset leaves rows
    // to export.
    export_button->setEnabled(false);
    row->addWidget(export_button);
}

// The button follows the rows shown, not those held: when all files are identical and the filter
// is on, there is nothing to export and it is disabled.
void FolderCompareTool::follow_rows_for_export()
{
    // Every refill of the table goes through a reset of its model.
    connect(model, &QAbstractItemModel::modelReset, this,
            [this] { export_button->setEnabled(model->rowCount() > 0); });
}

// Exports what the table shows, in its order and with its filter, not the whole of `results`.
void FolderCompareTool::export_rows()
{
    if (model->rowCount() == 0)
        return;
    const auto path = dialogs::choose_save_file(this, QStringLiteral("comparaison.csv"));
    if (!path)
        return;
    int shown = 0;
    const int count = model->rowCount();
    // The callback appends one row per call and answers false when none is left, `shown` keeping
    // its place between calls. With shown_ at {1, 2}, it writes results[1], then results[2], and
    // the third call returns false.
    const auto failure =
        csv::save(*path, csv::comparison_header(), [this, &shown, count](QByteArray &out) {
            if (shown >= count)
                return false;
            csv::append_comparison_row(out, results[std::size_t(model->position(shown++))]);
            return true;
        });
    if (failure)
        dialogs::error(this, failure::error_text(*failure));
}
