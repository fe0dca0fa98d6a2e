// The large-file window: what it refuses, the search, the typed limit and the history.
#include "test_support.h"

#include "tools/files/space/large_files_tool.h"
#include "ui/number_field.h"
#include "ui/theme.h"
#include "ui/worker.h"

#include <QAccessible>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <memory>
#include <optional>

namespace fs = std::filesystem;
using test_support::child;
using test_support::history;
using test_support::path_text;
using test_support::write_file;
using test_support::write_sparse;

namespace {

// Reads the rows from the model, top to bottom, so the result doesn't depend on scrolling or on
// how a line is painted.
QStringList list_lines(LargeFilesTool *tool)
{
    auto *view = tool->findChild<QListView *>(QStringLiteral("list"));
    QStringList lines;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        lines.append(view->model()->index(row, 0).data().toString());
    return lines;
}

} // namespace

// Fills a temporary folder, starts the search with a click and reads the outcome from the status
// line, the list, the recorded dialogs and the history. The search runs in a worker, so its
// results are waited for, while refusals and the clearing of the list are checked straight after
// the click, since they happen within it. Sizes are written in bytes and the limit is typed in Mo
// of 1048576 bytes.
class TestLargeFilesTool : public test_support::WindowTest
{
    Q_OBJECT

private slots:
    void large_refuses();
    void large_search();
    void large_typed_limit_data();
    void large_typed_limit();
    void large_not_a_number();
    void large_empty_field_searches_working_directory();
    void large_history_after_close();
    void large_unlisted_folders();
};

void TestLargeFilesTool::large_refuses()
{
    auto *tool = open<LargeFilesTool>();
    child<QLineEdit>(tool, "folder")->setText(path_text(bed_->dir / "missing"));
    test_support::click(tool, "scan");
    // An existing path that is a file gets the same refusal as a missing one.
    write_file(bed_->dir / "file", "x");
    child<QLineEdit>(tool, "folder")->setText(path_text(bed_->dir / "file"));
    test_support::click(tool, "scan");
    QCOMPARE(bed_->dialogs.texts(), (QStringList{QStringLiteral("Dossier introuvable."),
                                                 QStringLiteral("Dossier introuvable.")}));
    QCOMPARE(bed_->dialogs.count(dialogs::Kind::Error), 2);
    // A refusal comes before any worker is started, and leaves the status line empty.
    QCOMPARE(worker::live_workers(), 0);
    QCOMPARE(child<QLabel>(tool, "status")->text(), QString());
}

void TestLargeFilesTool::large_search()
{
    auto *tool = open<LargeFilesTool>();
    const fs::path root = bed_->dir / "disque";
    fs::create_directories(root / "b");
    fs::create_directories(root / "a");
    // In Mo of 1048576 bytes these are 150 for film.iso, 100 for y.iso and x.iso, and one byte
    // less than 100 for short.iso. The last must not be listed, while a file exactly at the limit
    // must.
    write_sparse(root / "a" / "film.iso", 157286400);
    write_sparse(root / "a" / "y.iso", 104857600); // the threshold itself
    write_sparse(root / "b" / "x.iso", 104857600);
    write_sparse(root / "a" / "short.iso", 104857599);
#ifdef _WIN32
    write_sparse(root / test_support::native_name("café.mkv"), 125829120);
    const QString odd = QStringLiteral("/café.mkv");
#else
    write_sparse(root / "caf\xE9.mkv", 125829120);       // not valid UTF-8
    const QString odd = QStringLiteral("/caf\\xE9.mkv"); // shown as the byte it is
#endif
    // Without links (Windows without the developer mode, Wine) the rest is the same.
    const bool links =
        test_support::make_symlink(root / "a" / "film.iso", root / "lien.iso", false) &&
        test_support::make_symlink(root / "absent", root / test_support::native_name("cassé"),
                                   false);
    bed_->dialogs.paths.push_back(path_text(root));
    test_support::click(tool, "choose");
    QCOMPARE(child<QLineEdit>(tool, "folder")->text(), path_text(root));
    // The limit a new window starts with. The first search relies on it, as do the other tests
    // that type none.
    QCOMPARE(child<WholeNumberField>(tool, "limit")->value(), std::optional<std::int64_t>(100));

    test_support::click(tool, "scan");
    QCOMPARE(child<QLabel>(tool, "status")->text(), QStringLiteral("Analyse en cours…"));
    const QString base = path_text(root);
    // Windows lists with its own separator.
    auto line = [&base](const char *size, const QString &rel) {
        return QString::fromUtf8(size) + QDir::toNativeSeparators(base + rel);
    };
    // Largest first, and for equal sizes by path in descending order: /b/x.iso before /a/y.iso,
    // and for the same reason /lien.iso is put in front of /a/film.iso.
    QStringList expected{
        line("     150.0 Mo   ", QStringLiteral("/a/film.iso")),
        line("     120.0 Mo   ", odd),
        line("     100.0 Mo   ", QStringLiteral("/b/x.iso")),
        line("     100.0 Mo   ", QStringLiteral("/a/y.iso")),
    };
    if (links)
        expected.prepend(line("     150.0 Mo   ", QStringLiteral("/lien.iso")));
    const QString errors = links ? QStringLiteral("1") : QStringLiteral("0");
    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(tool, "status")->text(),
                              QStringLiteral("%1 fichier(s) trouvé(s) — %2 erreur(s) d'accès")
                                  .arg(expected.size())
                                  .arg(errors),
                              test_support::WORKER_WAIT);
    QCOMPARE(list_lines(tool), expected);
    // Waited for separately, because the history entry may be written after the status line has
    // changed.
    QTRY_COMPARE_WITH_TIMEOUT(
        history(),
        (QList<QStringList>{{QStringLiteral("Fichiers volumineux"),
                             QStringLiteral("%1 résultat(s)").arg(expected.size())}}),
        test_support::WORKER_WAIT);

    // A second search empties the list when it starts.
    child<WholeNumberField>(tool, "limit")->set_text(QStringLiteral("140"));
    test_support::click(tool, "scan");
    // Checked without waiting, so the old lines must go within the click and not when the new
    // results arrive. With 140 Mo, film.iso and its link remain, the first two lines of the
    // earlier list.
    QCOMPARE(list_lines(tool), QStringList());
    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(tool, "status")->text(),
                              QStringLiteral("%1 fichier(s) trouvé(s) — %2 erreur(s) d'accès")
                                  .arg(links ? 2 : 1)
                                  .arg(errors),
                              test_support::WORKER_WAIT);
    QCOMPARE(list_lines(tool), expected.mid(0, links ? 2 : 1));
    // The link that leads nowhere is counted in the status line and doesn't open an error box.
    QCOMPARE(bed_->dialogs.count(dialogs::Kind::Error), 0);
}

// The counts refer to three files of 0, 2 and 150 Mo. Typed as 2.5, the limit becomes 2 and the
// file of exactly 2 Mo still counts, giving 2; rounded up to 3 it would give 1.
void TestLargeFilesTool::large_typed_limit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("count");
    QTest::addRow("zero lists empty files") << QStringLiteral("0") << 3;
    QTest::addRow("negative lists everything") << QStringLiteral("-1") << 3;
    QTest::addRow("fraction counts by its whole part") << QStringLiteral("2.5") << 2;
    QTest::addRow("above the range") << QStringLiteral("250000") << 0;
    // 2^44 Mo is 2^64 bytes: wrapped, it would be a threshold of 0 and list everything.
    QTest::addRow("would overflow 64 bits") << QStringLiteral("17592186044416") << 0;
    QTest::addRow("beyond 64 bits") << QStringLiteral("1e30") << 0;
}

void TestLargeFilesTool::large_typed_limit()
{
    QFETCH(QString, typed);
    QFETCH(int, count);
    auto *tool = open<LargeFilesTool>();
    write_file(bed_->dir / "empty", "");
    write_sparse(bed_->dir / "two", 2 * 1048576);
    write_sparse(bed_->dir / "big", 157286400);
    child<QLineEdit>(tool, "folder")->setText(path_text(bed_->dir));
    child<WholeNumberField>(tool, "limit")->set_text(typed);
    test_support::click(tool, "scan");
    QTRY_COMPARE_WITH_TIMEOUT(
        child<QLabel>(tool, "status")->text(),
        QStringLiteral("%1 fichier(s) trouvé(s) — 0 erreur(s) d'accès").arg(count),
        test_support::WORKER_WAIT);
    QCOMPARE(list_lines(tool).size(), count);
    // One entry per search, even when nothing was found: its text then reads "0 résultat(s)".
    QTRY_COMPARE_WITH_TIMEOUT(history().size(), 1, test_support::WORKER_WAIT);
    QCOMPARE(history().front().back(), QStringLiteral("%1 résultat(s)").arg(count));
}

void TestLargeFilesTool::large_not_a_number()
{
    auto *tool = open<LargeFilesTool>();
    write_sparse(bed_->dir / "big", 157286400);
    child<QLineEdit>(tool, "folder")->setText(path_text(bed_->dir));
    test_support::click(tool, "scan");
    QTRY_COMPARE_WITH_TIMEOUT(list_lines(tool).size(), 1, test_support::WORKER_WAIT);
    // The first search has to be completely over, so that the count of zero workers after the
    // second click shows that this click started none.
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);

    child<WholeNumberField>(tool, "limit")->set_text(QStringLiteral("cent"));
    test_support::click(tool, "scan");
    QCOMPARE(worker::live_workers(), 0);
    QCOMPARE(child<QLabel>(tool, "status")->text(),
             QStringLiteral("Indique un nombre entier de Mo."));
    QCOMPARE(list_lines(tool).size(), 1); // the last results stay
    // The single entry is that of the first search: a limit that can't be read leaves no trace in
    // the history, and its message goes to the status line instead of a dialog.
    QCOMPARE(history().size(), 1);
    QVERIFY(bed_->dialogs.calls.empty());
}

void TestLargeFilesTool::large_empty_field_searches_working_directory()
{
    auto *tool = open<LargeFilesTool>();
    write_sparse(bed_->dir / "big", 157286400);
    // The working directory belongs to the whole process. The destructor puts it back even when a
    // failed check returns early, and the old path is saved on construction, before the change
    // below.
    struct Restore
    {
        QString previous = QDir::currentPath();
        ~Restore() { QDir::setCurrent(previous); }
    } restore;
    QVERIFY(QDir::setCurrent(bed_->files.path()));
    // The folder field was left empty, so the lines listed start with "./" rather than with a full
    // path.
    test_support::click(tool, "scan");
    QTRY_COMPARE_WITH_TIMEOUT(list_lines(tool),
                              QStringList{QStringLiteral("     150.0 Mo   ") +
                                          QDir::toNativeSeparators(QStringLiteral("./big"))},
                              test_support::WORKER_WAIT);
    // The walk was given "." itself: it must end before the working directory changes back.
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
}

void TestLargeFilesTool::large_history_after_close()
{
    auto *tool = open<LargeFilesTool>();
    write_sparse(bed_->dir / "big", 157286400);
    child<QLineEdit>(tool, "folder")->setText(path_text(bed_->dir));
    test_support::click(tool, "scan");
    // The window is closed right after the click, and the pointer isn't used again since closing
    // may destroy it. The search still has to finish and record its result, and the entry must be
    // written before the worker stops being counted.
    tool->close();
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
    QCOMPARE(history(), (QList<QStringList>{{QStringLiteral("Fichiers volumineux"),
                                             QStringLiteral("1 résultat(s)")}}));
}

// The folders the walk could not list are named in a muted line under the status, which keeps
// its counts: the first of them in the line, the first 100 in its tool tip.
void TestLargeFilesTool::large_unlisted_folders()
{
    auto *tool = open<LargeFilesTool>();
    auto *line = tool->findChild<QLabel *>(QStringLiteral("unlisted"));
    QVERIFY(line);
    QVERIFY(!line->isVisible());
    const fs::path root = bed_->dir / "disque";
    write_file(root / "open" / "a.txt", "a");
    std::vector<fs::path> folders;
    // Runs from 0 to 100 inclusive, 101 folders in all: one more than the tool tip names. Padding
    // to three digits, d000 to d100, makes the order by name the same as the order by number.
    for (int i = 0; i <= 100; ++i) {
        folders.push_back(root / QStringLiteral("d%1").arg(i, 3, 10, QChar(u'0')).toStdString());
        write_file(folders.back() / "x.iso", "x");
    }
    // The search below runs without root's rights, so the folders above the locked ones must stay
    // reachable for it.
    test_support::open_to_others(bed_->dir);
#ifndef _WIN32
    // The worker, which runs without root's rights, also writes the history.
    test_support::open_to_others(bed_->data.root());
    fs::permissions(bed_->data.root() / "data", fs::perms::all, fs::perm_options::add);
#endif
    QStringList named;
    for (std::size_t i = 0; i < 100; ++i)
        named << QDir::toNativeSeparators(path_text(folders[i]));
    // A hundred names, then an ellipsis for the folder left out, so the tool tip has 101 lines.
    named << QStringLiteral("…");
    child<QLineEdit>(tool, "folder")->setText(path_text(root));
    {
        // Each object keeps one folder unreadable for as long as it lives. The end of this block
        // gives the access back, which the second search depends on.
        std::vector<std::unique_ptr<test_support::Unreadable>> locked;
        for (const fs::path &folder : folders)
            locked.push_back(std::make_unique<test_support::Unreadable>(folder));
        // The worker starts with the click, and so keeps the rights of the clicking thread.
        QVERIFY(test_support::as_unprivileged([tool] {
            test_support::click(tool, "scan");
            return QTest::qWaitFor(
                [tool] {
                    return child<QLabel>(tool, "status")->text().contains(QStringLiteral("trouvé"));
                },
                test_support::WORKER_WAIT);
        }));
    }
    // Folders that can't be listed don't enter the error count: it stays at 0 while the line below
    // reports 101. No file is found either, as those written here hold a single byte.
    QCOMPARE(child<QLabel>(tool, "status")->text(),
             QStringLiteral("0 fichier(s) trouvé(s) — 0 erreur(s) d'accès"));
    QCOMPARE(line->text(),
             QStringLiteral("101 dossier(s) illisible(s) ignoré(s) : %1 …").arg(named.front()));
    QCOMPARE(line->toolTip().split(u'\n'), named);
    // The line is drawn cut in its middle, but a screen reader is given the whole text.
    QAccessibleInterface *heard = QAccessible::queryAccessibleInterface(line);
    QVERIFY(heard);
    QCOMPARE(heard->text(QAccessible::Name), line->text());
    QVERIFY(line->isVisible());
    QCOMPARE(line->palette().color(QPalette::WindowText), theme::MUTED);

    test_support::click(tool, "scan");
    // The status is the same as after the first search, but the click replaces it with the "in
    // progress" text at once, so this really waits for the second one. All folders can be read by
    // now, and the line must disappear.
    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(tool, "status")->text(),
                              QStringLiteral("0 fichier(s) trouvé(s) — 0 erreur(s) d'accès"),
                              test_support::WORKER_WAIT);
    QVERIFY(!line->isVisible());
}

QTEST_MAIN(TestLargeFilesTool)
#include "test_large_files_tool.moc"
