// The folder comparison's result table with 100,000 rows, offscreen: the peak memory of the
// whole program after a comparison run through the window, then the time to fill and paint
// the table against the same rows put in a QTreeWidget, alternating, with the medians.
// Usage: bench_folder_table [data folder, default /tmp/tavrendo-bench] [rounds, default 7]
//        bench_folder_table --shot FOLDER_A FOLDER_B IMAGE.png   (the window after comparing)
#include "bench_folder_trees.h"
#include "bench_support.h"
#include "bench_windows.h"

#include "store/app_paths.h"
#include "tools/files/compare/folder_compare_tool.h"
#include "ui/dialogs.h"
#include "ui/theme.h"
#include "ui/worker.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>

namespace fs = std::filesystem;

namespace {

QPushButton *compare_button_of(QWidget *tool)
{
    // The lookup goes by type and object name and gives null when no child matches, so these
    // strings have to stay in step with the names set in the tool.
    return tool->findChild<QPushButton *>(QStringLiteral("compare"));
}

FolderCompareModel *model_of(QWidget *tool)
{
    return tool->findChild<FolderCompareModel *>(QStringLiteral("model"));
}

QTreeView *tree_of(QWidget *tool)
{
    return tool->findChild<QTreeView *>(QStringLiteral("tree"));
}

using bench::median;

QByteArray status_line(const char *key)
{
    QFile file(QStringLiteral("/proc/self/status"));
    file.open(QIODevice::ReadOnly);
    // Gives the whole line with each run of blanks reduced to one, ready to print, such as "VmHWM:
    // 2048 kB". An empty array means that no line starts with `key`.
    for (const QByteArray &line : file.readAll().split('\n'))
        if (line.startsWith(key))
            return line.simplified();
    return {};
}

// The same rows in one item per row, the way a table widget holds them.
void fill_widget(QTreeWidget *widget, const std::vector<folder_compare::ComparisonRow> &rows)
{
    // Each row's six texts and colours are made up front, whether the row is ever seen or not. The
    // items go in with one call, so the view handles a single insertion; the widget then owns
    // them, and clear() deletes them.
    widget->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(qsizetype(rows.size()));
    for (const auto &row : rows) {
        auto *item = new QTreeWidgetItem(
            {folder_compare::state_text(row.state), row.rel,
             folder_compare::format_size(row.a_size), folder_compare::format_size(row.b_size),
             folder_compare::format_date(row.a_date), folder_compare::format_date(row.b_date)});
        const QColor color = FolderCompareModel::tag_color(row.state);
        for (int column = 0; column < 6; ++column)
            item->setForeground(column, color);
        items.append(item);
    }
    widget->addTopLevelItems(items);
}

} // namespace

int main(int argc, char **argv)
{
    // Has to come before the application object, since Qt chooses its platform plugin when that is
    // built.
    bench::prefer_offscreen();
    QApplication app(argc, argv);
    theme::apply(app);
    if (argc == 5 && QByteArrayView(argv[1]) == "--shot") {
        QTemporaryDir home;
        bench::data_folder_in(home);
        dialogs::set_handler([](const dialogs::Call &) { return dialogs::Answer{}; });
        auto *tool = new FolderCompareTool(nullptr);
        tool->show();
        tool->findChild<QLineEdit *>(QStringLiteral("folder_a"))
            ->setText(QString::fromLocal8Bit(argv[2]));
        tool->findChild<QLineEdit *>(QStringLiteral("folder_b"))
            ->setText(QString::fromLocal8Bit(argv[3]));
        tool->compare();
        // compare() can return before the result is in; the button being enabled again marks the
        // end. Events have to be delivered meanwhile for the window to take the result.
        while (!compare_button_of(tool)->isEnabled())
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        tree_of(tool)->selectionModel()->select(
            model_of(tool)->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
        QApplication::processEvents();
        return tool->grab().save(QString::fromLocal8Bit(argv[4])) ? 0 : 1;
    }
    const fs::path data = argc > 1 ? fs::path(argv[1]) : fs::path("/tmp/tavrendo-bench");
    const int rounds = argc > 2 ? std::atoi(argv[2]) : 7;
    bench_trees::generate(data);
    QTemporaryDir home;
    // The paths are set before DATA_DIR is used and before the tool is built. The folder they rest
    // on is temporary and removed when `home` is destroyed.
    init_paths(fs::path(home.path().toStdString()));
    fs::create_directory(DATA_DIR);
    const QString a = QString::fromStdString((data / "small/A").string());
    const QString c = QString::fromStdString((data / "small/C").string());

    // 1. The whole program's peak after a comparison of 100,000 files through the window.
    auto *tool = new FolderCompareTool(nullptr);
    tool->show();
    tool->findChild<QLineEdit *>(QStringLiteral("folder_a"))->setText(a);
    tool->findChild<QLineEdit *>(QStringLiteral("folder_b"))->setText(c);
    tool->repaint();
    std::printf("Mémoire, fenêtre vide affichée : %s\n", status_line("VmHWM").constData());
    QElapsedTimer clock;
    clock.start();
    tool->compare();
    while (!compare_button_of(tool)->isEnabled())
        QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    const double compare_seconds = clock.elapsed() / 1000.0;
    tool->repaint();
    std::printf("Comparaison par la fenêtre : %d lignes en %.2f s, état « %s »\n",
                model_of(tool)->rowCount(), compare_seconds,
                qPrintable(tool->findChild<QLabel *>(QStringLiteral("status"))->text()));
    // Read before part 2, whose second set of rows and item widget could raise the peak.
    std::printf("Mémoire après la comparaison, tableau affiché : %s, %s\n",
                status_line("VmHWM").constData(), status_line("VmRSS").constData());

    // 2. Filling and painting, model against item widget, alternating: the window's own model
    // and view, given the rows of the same comparison as the window fills them.
    const std::vector<folder_compare::ComparisonRow> rows =
        folder_compare::work(data / "small/A", data / "small/C").rows;
    FolderCompareModel *model = model_of(tool);
    QTreeView *tree = tree_of(tool);
    // The model is given the address of a vector, so both vectors are declared outside the loop to
    // outlive each call.
    const std::vector<folder_compare::ComparisonRow> none;
    std::vector<folder_compare::ComparisonRow> shown;
    auto *widget = new QTreeWidget;
    widget->setColumnCount(6);
    widget->setRootIsDecorated(false);
    widget->setUniformRowHeights(true);
    widget->resize(tree->size());
    widget->show();
    std::vector<double> ours, peer, scroll;
    for (int round = 0; round < rounds; ++round) {
        // Copied before the clock starts, so the timed part only moves the rows into place.
        auto copy = rows;
        // Points the model away from `shown` before its contents are replaced, and starts each
        // round from an empty table.
        model->fill(&none, false);
        tree->viewport()->repaint();
        clock.restart();
        shown = std::move(copy);
        model->fill(&shown, false);
        // repaint() paints at once, where update() would only queue the work and leave it out of
        // the timing.
        tree->viewport()->repaint();
        ours.push_back(clock.nsecsElapsed() / 1e6);

        // One page further down the middle of the table.
        QScrollBar *bar = tree->verticalScrollBar();
        // Each round starts 40 steps further down from the middle than the last, within the bar's
        // range. This jump and its repaint are left out of the timing, which covers the one page
        // step below.
        bar->setValue(bar->maximum() / 2 + round * 40);
        tree->viewport()->repaint();
        clock.restart();
        bar->setValue(bar->value() + bar->pageStep());
        tree->viewport()->repaint();
        scroll.push_back(clock.nsecsElapsed() / 1e6);

        // Emptied before the clock starts, so deleting the old items isn't charged to the item
        // widget; the clear() inside fill_widget then finds nothing.
        widget->clear();
        widget->viewport()->repaint();
        clock.restart();
        fill_widget(widget, rows);
        widget->viewport()->repaint();
        peer.push_back(clock.nsecsElapsed() / 1e6);
    }
    // The ratio is ours over the peer's: 5 ms against 250 ms prints 0.020, and below 1 the model
    // is the faster.
    const double o = median(ours), p = median(peer);
    std::printf("Remplir et peindre %zu lignes, médiane sur %d tours : modèle %.1f ms, "
                "QTreeWidget %.1f ms, rapport %.3f\n",
                rows.size(), rounds, o, p, o / p);
    std::printf("Descendre d’une page et repeindre : %.2f ms (médiane)\n", median(scroll));
    delete widget;
    // Deleted while `shown` still exists, as the model inside the tool may have been given its
    // address last.
    delete tool;
    return 0;
}
