// The map of the large-file finder, driven as a user would: the button, zooming with the mouse
// and the keyboard, the tooltip, the legend and a file's line in the list.
#include "test_support.h"

#include "common/paths.h"
#include "platform/file_manager.h"
#include "tools/files/space/disk_map_view.h"
#include "tools/files/space/large_files_tool.h"
#include "ui/number_field.h"
#include "ui/worker.h"

#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QStringListModel>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using test_support::child;
using test_support::FakeProcesses;
using test_support::write_file;

namespace {

// Gives access to the map's public parts, which the tests read directly: view, up, legend, where
// and empty.
DiskMap *map_of(const QWidget *tool)
{
    return child<DiskMap>(tool, "map");
}

// A path as the map writes it: in the system's native form.
QString native_text(const fs::path &path)
{
    return QDir::toNativeSeparators(test_support::path_text(path));
}

} // namespace

// Drives the map in the large-file window and checks what it draws and says. init() writes a small
// tree under T, searched() runs a search on a folder in a new window, and the tests then open the
// map with its button. From there they find rectangles through cell_named() and centre(), send
// mouse or key events to the view, and read the result in the folder line, the legend, the list
// selection or the dialogs. Cell indexes hold only for the folder shown, so they are looked up
// again after a zoom.
class TestDiskMapTool : public test_support::WindowTest
{
    Q_OBJECT

private slots:
    void init();

    void button_shows_the_map();
    void zoom_with_the_mouse();
    void zoom_with_the_keyboard();
    void file_chosen_and_revealed();
    void same_name_chosen_by_its_place();
    void tooltip();
    void empty_map_data();
    void empty_map();
    void link_counts_its_own_size();
    void names_shown_as_they_are();
    void small_files_gathered();
    void sizes_read_as_the_progress_lines();

private:
    LargeFilesTool *searched(const fs::path &folder);
    int cell_named(const fs::path &wanted) const;
    QPoint centre(int cell) const;
    QStringList legend() const;
    QString shown_text() const;

    // A QPointer turns null when its window is destroyed, so deleting it again in searched() does
    // nothing, on the first call as well.
    QPointer<LargeFilesTool> window_;
};

// QtTest calls init before each test row. This one hides WindowTest::init, so it calls it by name,
// before anything is written under bed_->dir.
void TestDiskMapTool::init()
{
    WindowTest::init();
    // Videos 8000 bytes in a folder, documents 2500 in another, an archive of 2000 beside them.
    write_file(bed_->dir / "T" / "grand" / "film.mkv", QByteArray(6000, 'v'));
    // With the film, 6000 + 2000 = 8000 bytes of video; 8000 / 1024 = 7.81, which the legend gives
    // as "7.8 Ko".
    write_file(bed_->dir / "T" / "grand" / "clip.mp4", QByteArray(2000, 'v'));
    write_file(bed_->dir / "T" / "docs" / "a.pdf", QByteArray(1500, 'd'));
    // 1500 + 1000 = 2500 bytes of documents; 2500 / 1024 = 2.44, so "2.4 Ko".
    write_file(bed_->dir / "T" / "docs" / "b.txt", QByteArray(1000, 'd'));
    // 2000 / 1024 = 1.95, rounded to "2.0 Ko".
    write_file(bed_->dir / "T" / "z.zip", QByteArray(2000, 'z'));
    // Empty: it counts as the sixth line of the list but has no rectangle on the map.
    write_file(bed_->dir / "T" / "vide.bin", {});
}

// Runs a search and returns its window once the status says "trouvé". A search that never ends
// only leaves a warning: the window is returned all the same, and the caller's own checks are left
// to fail.
LargeFilesTool *TestDiskMapTool::searched(const fs::path &folder)
{
    delete window_; // a search again starts from a new window
    window_ = open<LargeFilesTool>();
    // A plain pointer for the lambda below; it stays good until the next call of searched(), which
    // deletes the window.
    LargeFilesTool *tool = window_;
    child<QLineEdit>(tool, "folder")->setText(test_support::path_text(folder));
    // A limit of 0 lists even the empty files; any higher whole number would leave out the few
    // thousand bytes used here.
    child<WholeNumberField>(tool, "limit")->set_text(QStringLiteral("0"));
    QTest::mouseClick(tool->findChild<QPushButton *>(QStringLiteral("scan")), Qt::LeftButton);
    if (!QTest::qWaitFor(
            [tool] { return child<QLabel>(tool, "status")->text().contains(u"trouvé"); },
            test_support::WORKER_WAIT))
        qWarning("the search did not end");
    return tool;
}

// Returns the first cell whose node has this name, or -1 when none is drawn. Names are compared in
// the system's native form, without a passage through QString. Two files of one name cannot be
// told apart this way: same_name_chosen_by_its_place() compares whole paths for that reason.
int TestDiskMapTool::cell_named(const fs::path &wanted) const
{
    const DiskMapView *view = map_of(window_)->view;
    for (int i = 0; i < int(view->cells().size()); ++i)
        if (view->tree()->name(view->cells()[std::size_t(i)].node) == wanted.native())
            return i;
    return -1;
}

// Needs an index that was found: -1 would turn into a huge std::size_t. The centre of a folder can
// fall on one of its files, so it suits files and gathered areas, not folders.
QPoint TestDiskMapTool::centre(int cell) const
{
    return map_of(window_)->view->cells()[std::size_t(cell)].rect.center().toPoint();
}

// Turns the legend's HTML into one string per entry. "■ Vidéos 7.8 Ko", then three spaces or more,
// then "■ Documents 2.4 Ko" gives "Vidéos 7.8 Ko" and "Documents 2.4 Ko".
QStringList TestDiskMapTool::legend() const
{
    // Each entry without its swatch, as the label reads.
    QString plain = QTextDocumentFragment::fromHtml(map_of(window_)->legend->text()).toPlainText();
    // The split below and the expected texts use the ordinary space, so no-break spaces are turned
    // into it first.
    plain.replace(QChar(0xA0), u' ');
    QStringList texts;
    // Three spaces or more part two entries; the single spaces inside "Vidéos 7.8 Ko" are kept.
    // Each entry is a copy, so it can be cut below.
    for (QString entry :
         plain.split(QRegularExpression(QStringLiteral(" {3,}")), Qt::SkipEmptyParts)) {
        if (entry.startsWith(QChar(0x25A0)))
            entry.remove(0, 1);
        texts.append(entry.trimmed());
    }
    return texts;
}

// The line naming the folder shown: the tests read it to know which level the map is on.
QString TestDiskMapTool::shown_text() const
{
    return map_of(window_)->where->text();
}

void TestDiskMapTool::button_shows_the_map()
{
    LargeFilesTool *tool = searched(bed_->dir / "T");
    auto *toggle = tool->findChild<QPushButton *>(QStringLiteral("map_toggle"));
    QVERIFY(toggle && toggle->isCheckable());
    QCOMPARE(toggle->text(), QStringLiteral("Carte"));
    // In the top row, right after "Analyser".
    auto *scan = tool->findChild<QPushButton *>(QStringLiteral("scan"));
    auto *save = tool->findChild<QPushButton *>(QStringLiteral("export"));
    // geometry() is relative to the parent, so the positions of these buttons compare only if they
    // share one.
    QCOMPARE(toggle->parentWidget(), scan->parentWidget());
    QVERIFY(scan->geometry().right() < toggle->geometry().left());
    QVERIFY(toggle->geometry().right() < save->geometry().left());

    auto *list = tool->findChild<QListView *>(QStringLiteral("list"));
    QCOMPARE(child<QStackedWidget>(tool, "area")->currentWidget(), list);
    // Five files with bytes and the empty one.
    QCOMPARE(child<LargeFileList>(tool, "lines")->rowCount(), 6);
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(child<QStackedWidget>(tool, "area")->currentWidget(), map_of(tool));
    QVERIFY(map_of(tool)->view->isVisible());
    QCOMPARE(map_of(tool)->view->accessibleName(), QStringLiteral("Carte des tailles"));
    QCOMPARE(shown_text(), QStringLiteral("Dossier : ") + native_text(bed_->dir / "T"));
    // The map opens on the searched folder, and nothing above it can be shown.
    QVERIFY(!map_of(tool)->up->isEnabled());
    QCOMPARE(map_of(tool)->up->text(), QStringLiteral("Remonter"));
    // The empty file takes no room: the legend says it is there.
    QCOMPARE(
        legend(),
        (QStringList{QStringLiteral("Vidéos 7.8 Ko"), QStringLiteral("Documents 2.4 Ko"),
                     QStringLiteral("Archives 2.0 Ko"), QStringLiteral("1 fichier(s) vide(s)")}));
    // Both folders and every file with bytes.
    QVERIFY(cell_named("grand") >= 0 && cell_named("docs") >= 0 && cell_named("film.mkv") >= 0);
    // No bytes, no area: the name is absent from the cells, though the list has its line.
    QCOMPARE(cell_named("vide.bin"), -1);
    QCOMPARE(child<QLabel>(tool, "status")->text(),
             QStringLiteral("6 fichier(s) trouvé(s) — 0 erreur(s) d'accès"));

    // The second click goes back to the list, which must have kept its lines.
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(child<QStackedWidget>(tool, "area")->currentWidget(), list);
    QCOMPARE(child<LargeFileList>(tool, "lines")->rowCount(), 6);
}

void TestDiskMapTool::zoom_with_the_mouse()
{
    LargeFilesTool *tool = searched(bed_->dir / "T");
    QTest::mouseClick(child<QPushButton>(tool, "map_toggle"), Qt::LeftButton);
    DiskMapView *view = map_of(tool)->view;
    const QString top = QStringLiteral("Dossier : ") + native_text(bed_->dir / "T");
    const QString inner = QStringLiteral("Dossier : ") + native_text(bed_->dir / "T" / "grand");

    // On the folder's own frame, outside its files.
    const QRectF folder = view->cells()[std::size_t(cell_named("grand"))].rect;
    // Five pixels in from the corner, because the centre of the folder would hit a file and zoom
    // differently.
    const QPoint frame(int(folder.left()) + 5, int(folder.top()) + 5);
    QTest::mouseDClick(view, Qt::LeftButton, {}, frame);
    QCOMPARE(shown_text(), inner);
    QVERIFY(map_of(tool)->up->isEnabled());
    // The legend covers only the folder shown: the documents and the archive are gone from it.
    QCOMPARE(legend(), QStringList{QStringLiteral("Vidéos 7.8 Ko")});
    // film.mkv and clip.mp4; the folder shown has no cell of its own.
    QCOMPARE(view->cells().size(), std::size_t(2));
    // Depth counts from the folder shown, so its files are at 0 here.
    QCOMPARE(view->cells()[0].depth, 0);
    QTest::mouseClick(map_of(tool)->up, Qt::LeftButton);
    QCOMPARE(shown_text(), top);
    QVERIFY(!map_of(tool)->up->isEnabled());

    // The same point works again: back at the top, the layout is the one it was measured on.
    QTest::mouseDClick(view, Qt::LeftButton, {}, frame);
    QCOMPARE(shown_text(), inner);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Backspace);
    QCOMPARE(shown_text(), top);
    // Never above the searched folder.
    QTest::keyClick(view, Qt::Key_Backspace);
    QCOMPARE(shown_text(), top);
    QVERIFY(bed_->dialogs.calls.empty());
}

void TestDiskMapTool::zoom_with_the_keyboard()
{
    LargeFilesTool *tool = searched(bed_->dir / "T");
    QTest::mouseClick(child<QPushButton>(tool, "map_toggle"), Qt::LeftButton);
    DiskMapView *view = map_of(tool)->view;
    view->setFocus();
    // -1 until a first key: no rectangle has the cursor yet.
    QCOMPARE(view->cursor(), -1);
    // The first arrow lands on the largest rectangle; the others walk the level.
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(view->cursor(), cell_named("grand"));
    QSet<int> visited{view->cursor()};
    // Three rounds of four arrows, twelve presses: enough to reach the three items of the level,
    // and none may lead down into a folder's files.
    for (int round = 0; round < 3; ++round) {
        for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up}) {
            QTest::keyClick(view, key);
            QCOMPARE(view->cells()[std::size_t(view->cursor())].depth, 0);
            visited.insert(view->cursor());
        }
    }
    // Equal sets: the arrows missed none of the three and visited nothing else.
    QCOMPARE(visited, (QSet<int>{cell_named("grand"), cell_named("docs"), cell_named("z.zip")}));

    // Left must lead round to the folder from wherever the walk ended, or this loop would not
    // stop.
    while (view->cursor() != cell_named("grand"))
        QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(shown_text(), QStringLiteral("Dossier : ") + native_text(bed_->dir / "T" / "grand"));
    // Inside, an arrow on a file makes its line the current one.
    QTest::keyClick(view, Qt::Key_Down);
    // In the folder just opened, the first arrow again takes the largest file: film.mkv, 6000
    // bytes against 2000.
    const QModelIndex current = child<QListView>(tool, "list")->currentIndex();
    QVERIFY(current.isValid());
    QVERIFY(current.data().toString().endsWith(QStringLiteral("film.mkv")));
    QTest::keyClick(view, Qt::Key_Backspace);
    // Back up, the cursor is on the folder just left.
    QCOMPARE(view->cursor(), cell_named("grand"));
}

void TestDiskMapTool::file_chosen_and_revealed()
{
    // Records the commands to start in detached(), so the double click can be checked without
    // opening a file manager.
    FakeProcesses processes;
    LargeFilesTool *tool = searched(bed_->dir / "T");
    QTest::mouseClick(child<QPushButton>(tool, "map_toggle"), Qt::LeftButton);
    DiskMapView *view = map_of(tool)->view;
    // Not the largest file, so a selection that simply fell on the first line would not pass.
    const int clip = cell_named("clip.mp4");
    QVERIFY(clip >= 0);
    QTest::mouseClick(view, Qt::LeftButton, {}, centre(clip));
    QVERIFY(child<QListView>(tool, "list")
                ->currentIndex()
                .data()
                .toString()
                .endsWith(QStringLiteral("clip.mp4")));
    // The row of the view must lead to the same file in the model, by its full path and not only
    // by the text displayed.
    QCOMPARE(child<LargeFileList>(tool, "lines")
                 ->file(child<QListView>(tool, "list")->currentIndex().row())
                 .path,
             bed_->dir / "T" / "grand" / "clip.mp4");
    // A single click selects and starts nothing; the double click below starts exactly one
    // command.
    QVERIFY(processes.detached().empty());
    QTest::mouseDClick(view, Qt::LeftButton, {}, centre(clip));
    const auto started = processes.detached();
    QCOMPARE(started.size(), std::size_t(1));
    // The expected command is built for the system the test runs on, so the check holds on each of
    // them.
    QCOMPARE(test_support::texts_of(started[0]),
             test_support::texts_of(platform::reveal_command(bed_->dir / "T" / "grand" / "clip.mp4",
                                                             platform::current_os())));
    // A file under the threshold has no line: nothing stays selected.
    child<WholeNumberField>(tool, "limit")->set_text(QStringLiteral("1"));
    QTest::mouseClick(tool->findChild<QPushButton *>(QStringLiteral("scan")), Qt::LeftButton);
    // The whole text is awaited: the status of the first search already held "trouvé", so that
    // word alone would end the wait at once.
    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(tool, "status")->text(),
                              QStringLiteral("0 fichier(s) trouvé(s) — 0 erreur(s) d'accès"),
                              test_support::WORKER_WAIT);
    // The limit trims the list, not the map: z.zip still has its rectangle.
    QTest::mouseClick(view, Qt::LeftButton, {}, centre(cell_named("z.zip")));
    QVERIFY(!child<QListView>(tool, "list")->currentIndex().isValid());
}

void TestDiskMapTool::same_name_chosen_by_its_place()
{
    // One name and one size in two folders: each rectangle selects its own line.
    write_file(bed_->dir / "M" / "un" / "pareil.bin", QByteArray(4000, 'p'));
    write_file(bed_->dir / "M" / "deux" / "pareil.bin", QByteArray(4000, 'p'));
    LargeFilesTool *tool = searched(bed_->dir / "M");
    QCOMPARE(child<LargeFileList>(tool, "lines")->rowCount(), 2);
    QTest::mouseClick(child<QPushButton>(tool, "map_toggle"), Qt::LeftButton);
    const DiskMapView *view = map_of(tool)->view;
    for (const fs::path &folder : {bed_->dir / "M" / "deux", bed_->dir / "M" / "un"}) {
        int cell = -1;
        // Whole paths are compared, since cell_named() would return the same first "pareil.bin"
        // for both folders.
        for (int i = 0; i < int(view->cells().size()); ++i)
            if (view->tree()->path(view->cells()[std::size_t(i)].node) == folder / "pareil.bin")
                cell = i;
        QVERIFY(cell >= 0);
        QTest::mouseClick(map_of(tool)->view, Qt::LeftButton, {}, centre(cell));
        // 4000 bytes are 0.004 of a mebibyte, so "0.0", padded on the left to ten characters. Only
        // the path tells the two lines apart.
        QCOMPARE(child<QListView>(tool, "list")->currentIndex().data().toString(),
                 QStringLiteral("       0.0 Mo   ") + native_text(folder / "pareil.bin"));
    }
}

void TestDiskMapTool::tooltip()
{
    LargeFilesTool *tool = searched(bed_->dir / "T");
    QTest::mouseClick(child<QPushButton>(tool, "map_toggle"), Qt::LeftButton);
    DiskMapView *view = map_of(tool)->view;
    const QPoint at = centre(cell_named("film.mkv"));
    // Sent by hand, with the local and the global position, in place of a pointer resting on the
    // view for the usual delay.
    QHelpEvent help(QEvent::ToolTip, at, view->mapToGlobal(at));
    QCoreApplication::sendEvent(view, &help);
    // 6000 / 1024 = 5.86, so "5.9 Ko".
    const QString expected =
        native_text(bed_->dir / "T" / "grand" / "film.mkv") + QStringLiteral("\n5.9 Ko");
    QCOMPARE(view->describe(view->cell_at(at)), expected);
#ifndef _WIN32
    // Wine shows no tooltip window without a display: there the text above stands for it.
    QTRY_COMPARE(QToolTip::text(), expected);
#endif
}

void TestDiskMapTool::empty_map_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("text");
    QTest::addRow("no file") << QStringList() << QStringLiteral("Dossier vide.");
    // The file in the subfolder counts too, hence 3: the message covers the whole tree and not
    // just its top level.
    QTest::addRow("empty files") << QStringList{QStringLiteral("a"), QStringLiteral("b.txt"),
                                                QStringLiteral("sous/c.pdf")}
                                 << QStringLiteral("3 fichier(s) vide(s)");
}

void TestDiskMapTool::empty_map()
{
    QFETCH(QStringList, files);
    QFETCH(QString, text);
    // Made even when the row has no file: the search needs a folder that exists.
    fs::create_directories(bed_->dir / "rien");
    for (const QString &file : files)
        write_file(bed_->dir / "rien" / file.toStdString(), {});
    LargeFilesTool *tool = searched(bed_->dir / "rien");
    QTest::mouseClick(child<QPushButton>(tool, "map_toggle"), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(map_of(tool)->empty->isVisible(), test_support::WORKER_WAIT);
    QCOMPARE(map_of(tool)->empty->text(), text);
    // The message and the map take turns: one of them is visible, never both.
    QVERIFY(!map_of(tool)->view->isVisible());
    QVERIFY(legend().isEmpty());
    // A folder that holds files again shows the map.
    child<QLineEdit>(tool, "folder")->setText(test_support::path_text(bed_->dir / "T"));
    QTest::mouseClick(tool->findChild<QPushButton *>(QStringLiteral("scan")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(map_of(tool)->view->isVisible(), test_support::WORKER_WAIT);
    QVERIFY(!map_of(tool)->empty->isVisible());
}

void TestDiskMapTool::link_counts_its_own_size()
{
    // A link to a file of 1 TiB outside the folder: the list gives the target's size, the map
    // the space the folder takes.
    const fs::path outside = bed_->dir / "dehors" / "disque.img";
    fs::create_directories(bed_->dir / "L");
    // The link is made before its target exists, which a symbolic link allows. A system that
    // refuses links thus skips before the large file is written.
    if (!test_support::make_symlink(outside, bed_->dir / "L" / "loin.img", false))
        QSKIP(test_support::NO_SYMLINK);
    // 2 to the power 40 bytes, written sparse so that it takes hardly any disk. The shift needs a
    // 64-bit operand: an int would overflow.
    test_support::write_sparse(outside, 1ull << 40);
    write_file(bed_->dir / "L" / "a.bin", QByteArray(3000, 'a'));
    LargeFilesTool *tool = searched(bed_->dir / "L");
    QCOMPARE(child<LargeFileList>(tool, "lines")->rowCount(), 2);
    QVERIFY(child<LargeFileList>(tool, "lines")
                ->index(0, 0)
                .data()
                .toString()
                .startsWith(QStringLiteral(" 1048576.0 Mo   ")));
    QTest::mouseClick(child<QPushButton>(tool, "map_toggle"), Qt::LeftButton);
    // The size of a symbolic link itself is the length of the path it holds, so it depends on the
    // test folder and is worked out here. The other entry is 3000 / 1024 = 2.93.
    const auto own = qulonglong(outside.native().size());
    QCOMPARE(legend(), (QStringList{QStringLiteral("Programmes 2.9 Ko"),
                                    QStringLiteral("Autres %1 o").arg(own)}));
}

void TestDiskMapTool::names_shown_as_they_are()
{
    // A name that would read backwards in a folder whose name would too.
    const fs::path folder_name(test_support::native_name("dos\xE2\x80\xAE"
                                                         "sier"));
    // E2 80 AE is U+202E, which makes the text after it read right to left. The literal is cut
    // there because the "fd" that follows would be taken as more digits of the \xAE escape.
    const fs::path file_name(test_support::native_name("facture\xE2\x80\xAE"
                                                       "fdp.exe"));
    // More than the 12,500 bytes of all the other files together, so the folder and its file get
    // large rectangles. 30000 / 1024 = 29.3.
    write_file(bed_->dir / "T" / folder_name / file_name, QByteArray(30000, 'x'));
    LargeFilesTool *tool = searched(bed_->dir / "T");
    QTest::mouseClick(child<QPushButton>(tool, "map_toggle"), Qt::LeftButton);
    DiskMapView *view = map_of(tool)->view;
    const int file = cell_named(file_name);
    QVERIFY(file >= 0);
    // The control character is expected spelt out as a visible code, so it can no longer turn the
    // rest of the path round.
    const QString folder_text =
        native_text(bed_->dir / "T") + QDir::separator() + QStringLiteral("dos⟨U+202E⟩sier");
    QCOMPARE(view->describe(file),
             folder_text + QDir::separator() + QStringLiteral("facture⟨U+202E⟩fdp.exe\n29.3 Ko"));
    const int folder = cell_named(folder_name);
    // U+2068 and U+2069 isolate the name: whichever way it reads, the size after it keeps its
    // place.
    QCOMPARE(view->label(folder), QStringLiteral("\u2068dos⟨U+202E⟩sier\u2069  29.3 Ko"));
    view->show_folder(view->cells()[std::size_t(folder)].node);
    QCOMPARE(shown_text(), QStringLiteral("Dossier : ") + folder_text);

    // A right-to-left name keeps its size on its right.
    const fs::path hebrew(test_support::native_name("\xD7\xAA\xD7\x99\xD7\xA7\xD7\x99\xD7\x94"));
    write_file(bed_->dir / "H" / hebrew / "a.bin", QByteArray(2048, 'h'));
    // This deletes the first window: tool and view above must not be used from here on, hence
    // window_ below.
    searched(bed_->dir / "H");
    QTest::mouseClick(child<QPushButton>(window_, "map_toggle"), Qt::LeftButton);
    QCOMPARE(map_of(window_)->view->label(cell_named(hebrew)),
             QStringLiteral("\u2068תיקיה\u2069  2.0 Ko"));
}

void TestDiskMapTool::small_files_gathered()
{
    // In a folder beside a larger file, 3,000 files of one byte beside one of 20,000: too small
    // to draw one by one, they share one area. The tree is made in memory: the walk that makes
    // it has tests of its own.
    files::SizeTreeBuilder builder;
    builder.add(fs::path("gros.bin").native(), 100000);
    // The folder d holds 20,000 + 3,000 = 23,000 bytes out of 123,000, so one small file is owed
    // 1/123,000 of the map.
    builder.add(fs::path("d/moyen.bin").native(), 20000);
    for (int i = 0; i < 3000; ++i)
        builder.add(fs::path("d/p" + std::to_string(i) + ".txt").native(), 1);
    window_ = open<LargeFilesTool>();
    LargeFilesTool *tool = window_;
    QTest::mouseClick(child<QPushButton>(tool, "map_toggle"), Qt::LeftButton);
    // Given straight to the map, without a search. S is only the root's name: no such folder is
    // made on disk.
    map_of(tool)->set_tree(
        std::make_shared<const files::SizeTree>(builder.finish(bed_->dir / "S")));
    DiskMapView *view = map_of(tool)->view;
    // Returns the first gathered cell, or -1. It is called again after the zoom, because the cells
    // have changed by then.
    const auto gathered_cell = [view] {
        for (int i = 0; i < int(view->cells().size()); ++i)
            if (view->cells()[std::size_t(i)].gathered)
                return i;
        return -1;
    };
    int gathered = gathered_cell();
    QVERIFY(gathered >= 0);
    // d is at depth 0 under the root, so the area inside it is at 1; once d is opened, the same
    // area is at 0.
    QCOMPARE(view->cells()[std::size_t(gathered)].depth, 1);
    const QPoint at = centre(gathered);
    QCOMPARE(view->cell_at(at), gathered);
    // 3000 bytes / 1024 = 2.93, so "2.9 Ko": the count and the size leave out moyen.bin, which has
    // its own rectangle.
    QCOMPARE(view->describe(gathered), QStringLiteral("3000 petits fichiers — 2.9 Ko"));
    // The area takes the family of the .txt files it gathers.
    QCOMPARE(view->cells()[std::size_t(gathered)].family, files::Family::Documents);
    // Clicked, it chooses no file; opened, it shows their folder, where they are still too small.
    QTest::mouseClick(view, Qt::LeftButton, {}, at);
    QVERIFY(!child<QListView>(tool, "list")->currentIndex().isValid());
    QTest::mouseDClick(view, Qt::LeftButton, {}, at);
    const QString inner = QStringLiteral("Dossier : ") + native_text(bed_->dir / "S" / "d");
    QCOMPARE(shown_text(), inner);
    gathered = gathered_cell();
    QVERIFY(gathered >= 0);
    QCOMPARE(view->cells()[std::size_t(gathered)].depth, 0);
    // There is no level below d to open, so the double click must leave the folder line unchanged.
    QTest::mouseDClick(view, Qt::LeftButton, {}, centre(gathered));
    QCOMPARE(shown_text(), inner);
    QVERIFY(bed_->dialogs.calls.empty());
}

// The unit is expected to follow the byte count before any rounding: 1,048,560 is below 1,048,576,
// so it stays in "Ko", and 1,048,560 / 1024 = 1023.98 then rounds up to "1024.0". Tooltip, label
// and legend must agree on it.
void TestDiskMapTool::sizes_read_as_the_progress_lines()
{
    // 16 bytes short of a mebibyte: "1024.0 Ko" on the map as in the progress lines.
    write_file(bed_->dir / "S" / "d" / "presque.bin", QByteArray(1048560, 's'));
    LargeFilesTool *tool = searched(bed_->dir / "S");
    QTest::mouseClick(child<QPushButton>(tool, "map_toggle"), Qt::LeftButton);
    DiskMapView *view = map_of(tool)->view;
    const QString file = native_text(bed_->dir / "S" / "d" / "presque.bin");
    QCOMPARE(view->describe(cell_named("presque.bin")), file + QStringLiteral("\n1024.0 Ko"));
    QCOMPARE(view->label(cell_named("d")), QStringLiteral("\u2068d\u2069  1024.0 Ko"));
    QCOMPARE(legend(), QStringList{QStringLiteral("Programmes 1024.0 Ko")});
}

QTEST_MAIN(TestDiskMapTool)
#include "test_disk_map_tool.moc"
