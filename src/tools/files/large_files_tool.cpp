/*
 * Builds the search window and runs one large-file search at a time through LongWork. The scan
 * button both starts and stops: scan() first offers the click to a running search, then checks the
 * fields, clears the list and starts a worker. The worker's search step captures only the root and
 * the threshold and returns a Search value; the other callbacks put that result, the progress or
 * the earlier list back on screen.
 */
#include "tools/files/large_files_tool.h"

#include "common/paths.h"
#include "tools/files/large_files.h"
#include "ui/dialogs.h"
#include "ui/file_drop.h"
#include "ui/history_record.h"
#include "ui/long_work.h"
#include "ui/number_field.h"
#include "ui/worker.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QVBoxLayout>

namespace {

// What the search step hands to the callbacks: texts ready to show, plus the number of files found
// for the history record.
struct Search
{
    QStringList lines;
    QString status;
    std::size_t count = 0;
};

} // namespace

LargeFilesTool::LargeFilesTool(QWidget *master)
    : ToolWindow(master, QStringLiteral("Recherche de fichiers volumineux"),
                 QStringLiteral("900x620"))
{
    auto *top = new QWidget(container);
    auto *row = bare_row(top);
    folder = entry(QStringLiteral("folder"), QStringLiteral("Dossier à analyser"), 8, top);
    row->addWidget(folder, 1);
    row->addSpacing(8);
    QPushButton *choose_button = button(
        QStringLiteral("Dossier"), [this] { choose(); }, top);
    choose_button->setObjectName(QStringLiteral("choose"));
    row->addWidget(choose_button);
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

    LabelOptions muted;
    muted.color = theme::MUTED;
    status = label(QString(), container, muted);
    status->setObjectName(QStringLiteral("status"));
    status->setContentsMargins(0, 10, 0, 10);
    content->addWidget(status);

    // A view does not take ownership of its model, so the window is made the model's parent.
    lines = new QStringListModel(this);
    list = new QListView(container);
    list->setObjectName(QStringLiteral("list"));
    list->setAccessibleName(QStringLiteral("Fichiers trouvés"));
    list->setModel(lines);
    list->setFont(theme::font(theme::MONO_FAMILY, 9));
    list->setFrameShape(QFrame::NoFrame);
    list->setUniformItemSizes(true); // many lines of one height: no per-line measuring
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Hiding the bars does not disable scrolling: the wheel and the keyboard still move the list.
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    theme::style_field(list);
    content->addWidget(list, 1);

    // Each call places its second widget right after its first, so the chain must be written in
    // visiting order, once all five widgets exist.
    setTabOrder(folder, choose_button);
    setTabOrder(choose_button, limit);
    setTabOrder(limit, scan_button);
    setTabOrder(scan_button, list);

    // Needs the scan button, so it is created after it. The button and drop callbacks capture the
    // window and read this pointer when they run, not when they are made.
    long_work = new LongWork(this, scan_button);
    accept_folder_drops();
}

void LargeFilesTool::accept_folder_drops()
{
    // The first callback is a condition tied to the search: it is true only while none is running,
    // so the folder shown can stay the one being searched.
    new FileDrop(
        folder, FileDrop::Kind::Folder, 1, 1, [this] { return !long_work->running(); },
        [this](const QStringList &paths) { folder->setText(paths.front()); });
}

void LargeFilesTool::choose()
{
    // Without a picked folder the field keeps its text.
    if (const auto picked = dialogs::choose_folder(this))
        folder->setText(*picked);
}

void LargeFilesTool::scan()
{
    // Must come first: a click that cancels a search must not go on to validate the fields, clear
    // the list or start another search.
    if (long_work->cancel())
        return;
    const QString typed = folder->text();
    if (!paths::is_folder(paths::field_path(typed))) {
        dialogs::error(this, QStringLiteral("Dossier introuvable."));
        return;
    }
    // With no usable number the search is not started, and the list keeps its earlier lines.
    const auto mebibytes = limit->value();
    if (!mebibytes) {
        status->setText(QStringLiteral("Indique un nombre entier de Mo."));
        return;
    }
    // The walk starts from the folder as written, so each listed path begins with it.
    const std::filesystem::path root =
        typed.isEmpty() ? std::filesystem::path(".") : paths::from_text(typed);
    // Computed before the start and captured by value, so editing the field during a search does
    // not change its threshold.
    const std::uint64_t minimum = files::threshold_bytes(*mebibytes);
    // A stopped search leaves the list as it was before.
    const QStringList kept = lines->stringList();
    // Cleared only after the copy above was taken; the other way round, a stopped search would
    // restore an empty list.
    lines->setStringList({});
    const QString lead = QStringLiteral("Analyse en cours…");
    status->setText(lead);
    long_work->start(Worker<Search>{
        .work =
            [root, minimum](const task::Control &control) {
                // The control is passed down so that the search can report its progress and notice
                // a stop request.
                const files::LargeFileSearch search = files::find_large_files(
                    root, minimum, platform::current_os(), files::native_walk(), &control);
                // The lines and the status are turned into text here, as part of the work, which
                // leaves the done callback only the widgets to update.
                return Search{files::large_file_lines(search.found),
                              files::large_files_status(search.found.size(), search.errors),
                              search.found.size()};
            },
        .done =
            [this](const Search &search) {
                // The list was emptied at the start, so appending shows this search's lines; with
                // no result the model is not touched.
                if (!search.lines.isEmpty())
                    lines->setStringList(lines->stringList() + search.lines);
                status->setText(search.status);
            },
        .after_post =
            [](const Search &search) {
                // Uses only the result and captures nothing of the window. A stopped search has
                // its own callback, which records nothing.
                record_history(QStringLiteral("Fichiers volumineux"),
                               QStringLiteral("%1 résultat(s)").arg(search.count));
            },
        .failed = [this](const QString &) { status->clear(); },
        .stopped =
            [this, kept] {
                // Undoes the clearing done at the start, using the copy captured by value.
                lines->setStringList(kept);
                status->setText(LongWork::stopped_text());
            },
        .progress =
            [this, lead](const task::Control &control) {
                // Each update rebuilds the whole text from the same lead, so progress replaces the
                // previous status instead of adding to it.
                status->setText(task::progress_text(lead, control.snapshot()));
            },
    });
}
