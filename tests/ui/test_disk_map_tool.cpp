// The map of the large-file finder, driven as a user would: the button, zooming with the mouse
// and the keyboard, the tooltip, the legend and a file's line in the list.
#include "test_support.h"

#include "common/paths.h"
#include "platform/file_manager.h"
#include "tools/files/disk_map_view.h"
#include "tools/files/large_files_tool.h"
#include "ui/number_field.h"
#include "ui/worker.h"

#include <QDir>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QStringListModel>
#include <QTest>
#include <QTextDocumentFragment>
#include <QToolTip>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using test_support::DialogRecorder;
using test_support::FakeProcesses;
using test_support::write_file;

namespace {

// A path as the map writes it: in the system's native form.
QString native_text(const fs::path &path)
{
    return QDir::toNativeSeparators(test_support::path_text(path));
}

} // namespace

class TestDiskMapTool : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void button_shows_the_map();
    void zoom_with_the_mouse();
    void zoom_with_the_keyboard();
    void file_chosen_and_revealed();
    void tooltip();
    void empty_folder();

private:
    LargeFilesTool *searched(const fs::path &folder);
    int cell_named(const char *name) const;
    QPoint centre(int cell) const;
    QStringList legend() const;
    QString shown_text() const;

    std::unique_ptr<test_support::TempData> data_;
    std::unique_ptr<DialogRecorder> dialogs_;
    std::unique_ptr<QTemporaryDir> files_;
    fs::path dir_;
    std::unique_ptr<LargeFilesTool> window_;
};

void TestDiskMapTool::init()
{
    data_ = std::make_unique<test_support::TempData>();
    dialogs_ = std::make_unique<DialogRecorder>();
    files_ = std::make_unique<QTemporaryDir>();
    dir_ = test_support::folder_path(*files_);
    // Videos 8000 bytes in a folder, documents 2500 in another, an archive of 2000 beside them.
    write_file(dir_ / "T" / "grand" / "film.mkv", QByteArray(6000, 'v'));
    write_file(dir_ / "T" / "grand" / "clip.mp4", QByteArray(2000, 'v'));
    write_file(dir_ / "T" / "docs" / "a.pdf", QByteArray(1500, 'd'));
    write_file(dir_ / "T" / "docs" / "b.txt", QByteArray(1000, 'd'));
    write_file(dir_ / "T" / "z.zip", QByteArray(2000, 'z'));
    write_file(dir_ / "T" / "vide.bin", {});
}

void TestDiskMapTool::cleanup()
{
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
    window_.reset();
    files_.reset();
    dialogs_.reset();
    data_.reset();
}

LargeFilesTool *TestDiskMapTool::searched(const fs::path &folder)
{
    window_ = std::make_unique<LargeFilesTool>(nullptr);
    LargeFilesTool *tool = window_.get();
    tool->show();
    tool->folder->setText(test_support::path_text(folder));
    tool->limit->set_text(QStringLiteral("0"));
    QTest::mouseClick(tool->findChild<QPushButton *>(QStringLiteral("scan")), Qt::LeftButton);
    if (!QTest::qWaitFor([tool] { return tool->status->text().contains(u"trouvé"); },
                         test_support::WORKER_WAIT))
        qWarning("the search did not end");
    return tool;
}

int TestDiskMapTool::cell_named(const char *name) const
{
    const DiskMapView *view = window_->map->view;
    const fs::path wanted(name);
    for (int i = 0; i < int(view->cells().size()); ++i)
        if (view->tree()->name(view->cells()[std::size_t(i)].node) == wanted.native())
            return i;
    return -1;
}

QPoint TestDiskMapTool::centre(int cell) const
{
    return window_->map->view->cells()[std::size_t(cell)].rect.center().toPoint();
}

QStringList TestDiskMapTool::legend() const
{
    // Each entry after its swatch, as the label reads.
    QString plain = QTextDocumentFragment::fromHtml(window_->map->legend->text()).toPlainText();
    plain.replace(QChar(0xA0), u' ');
    QStringList texts;
    for (const QString &entry : plain.split(QChar(0x25A0), Qt::SkipEmptyParts))
        texts.append(entry.trimmed());
    return texts;
}

QString TestDiskMapTool::shown_text() const
{
    return window_->map->where->text();
}

void TestDiskMapTool::button_shows_the_map()
{
    LargeFilesTool *tool = searched(dir_ / "T");
    auto *toggle = tool->findChild<QPushButton *>(QStringLiteral("map_toggle"));
    QVERIFY(toggle && toggle->isCheckable());
    QCOMPARE(toggle->text(), QStringLiteral("Carte"));
    // In the top row, right after "Analyser".
    auto *scan = tool->findChild<QPushButton *>(QStringLiteral("scan"));
    auto *save = tool->findChild<QPushButton *>(QStringLiteral("export"));
    QCOMPARE(toggle->parentWidget(), scan->parentWidget());
    QVERIFY(scan->geometry().right() < toggle->geometry().left());
    QVERIFY(toggle->geometry().right() < save->geometry().left());

    auto *list = tool->findChild<QListView *>(QStringLiteral("list"));
    QCOMPARE(tool->area->currentWidget(), list);
    QCOMPARE(tool->lines->rowCount(), 6);
    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(tool->area->currentWidget(), tool->map);
    QVERIFY(tool->map->view->isVisible());
    QCOMPARE(tool->map->view->accessibleName(), QStringLiteral("Carte des tailles"));
    QCOMPARE(shown_text(), QStringLiteral("Dossier : ") + native_text(dir_ / "T"));
    QVERIFY(!tool->map->up->isEnabled());
    QCOMPARE(tool->map->up->text(), QStringLiteral("Remonter"));
    QCOMPARE(legend(),
             (QStringList{QStringLiteral("Vidéos 7.8 Ko"), QStringLiteral("Documents 2.4 Ko"),
                          QStringLiteral("Archives 2.0 Ko")}));
    // Both folders and every file with bytes; the empty file takes no room.
    QVERIFY(cell_named("grand") >= 0 && cell_named("docs") >= 0 && cell_named("film.mkv") >= 0);
    QCOMPARE(cell_named("vide.bin"), -1);
    QCOMPARE(tool->status->text(), QStringLiteral("6 fichier(s) trouvé(s) — 0 erreur(s) d'accès"));

    QTest::mouseClick(toggle, Qt::LeftButton);
    QCOMPARE(tool->area->currentWidget(), list);
    QCOMPARE(tool->lines->rowCount(), 6);
}

void TestDiskMapTool::zoom_with_the_mouse()
{
    LargeFilesTool *tool = searched(dir_ / "T");
    QTest::mouseClick(tool->map_button, Qt::LeftButton);
    DiskMapView *view = tool->map->view;
    const QString top = QStringLiteral("Dossier : ") + native_text(dir_ / "T");
    const QString inner = QStringLiteral("Dossier : ") + native_text(dir_ / "T" / "grand");

    // On the folder's own frame, outside its files.
    const QRectF folder = view->cells()[std::size_t(cell_named("grand"))].rect;
    const QPoint frame(int(folder.left()) + 5, int(folder.top()) + 5);
    QTest::mouseDClick(view, Qt::LeftButton, {}, frame);
    QCOMPARE(shown_text(), inner);
    QVERIFY(tool->map->up->isEnabled());
    QCOMPARE(legend(), QStringList{QStringLiteral("Vidéos 7.8 Ko")});
    QCOMPARE(view->cells().size(), std::size_t(2));
    QCOMPARE(view->cells()[0].depth, 0);
    QTest::mouseClick(tool->map->up, Qt::LeftButton);
    QCOMPARE(shown_text(), top);
    QVERIFY(!tool->map->up->isEnabled());

    QTest::mouseDClick(view, Qt::LeftButton, {}, frame);
    QCOMPARE(shown_text(), inner);
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Backspace);
    QCOMPARE(shown_text(), top);
    // Never above the searched folder.
    QTest::keyClick(view, Qt::Key_Backspace);
    QCOMPARE(shown_text(), top);
    QVERIFY(dialogs_->calls.empty());
}

void TestDiskMapTool::zoom_with_the_keyboard()
{
    LargeFilesTool *tool = searched(dir_ / "T");
    QTest::mouseClick(tool->map_button, Qt::LeftButton);
    DiskMapView *view = tool->map->view;
    view->setFocus();
    QCOMPARE(view->cursor(), -1);
    // The first arrow lands on the largest rectangle; the others walk the level.
    QTest::keyClick(view, Qt::Key_Right);
    QCOMPARE(view->cursor(), cell_named("grand"));
    QSet<int> visited{view->cursor()};
    for (int round = 0; round < 3; ++round) {
        for (const Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up}) {
            QTest::keyClick(view, key);
            QCOMPARE(view->cells()[std::size_t(view->cursor())].depth, 0);
            visited.insert(view->cursor());
        }
    }
    QCOMPARE(visited, (QSet<int>{cell_named("grand"), cell_named("docs"), cell_named("z.zip")}));

    while (view->cursor() != cell_named("grand"))
        QTest::keyClick(view, Qt::Key_Left);
    QTest::keyClick(view, Qt::Key_Return);
    QCOMPARE(shown_text(), QStringLiteral("Dossier : ") + native_text(dir_ / "T" / "grand"));
    // Inside, an arrow on a file makes its line the current one.
    QTest::keyClick(view, Qt::Key_Down);
    const QModelIndex current = tool->list->currentIndex();
    QVERIFY(current.isValid());
    QVERIFY(current.data().toString().endsWith(QStringLiteral("film.mkv")));
    QTest::keyClick(view, Qt::Key_Backspace);
    // Back up, the cursor is on the folder just left.
    QCOMPARE(view->cursor(), cell_named("grand"));
}

void TestDiskMapTool::file_chosen_and_revealed()
{
    FakeProcesses processes;
    LargeFilesTool *tool = searched(dir_ / "T");
    QTest::mouseClick(tool->map_button, Qt::LeftButton);
    DiskMapView *view = tool->map->view;
    const int clip = cell_named("clip.mp4");
    QVERIFY(clip >= 0);
    QTest::mouseClick(view, Qt::LeftButton, {}, centre(clip));
    QVERIFY(tool->list->currentIndex().data().toString().endsWith(QStringLiteral("clip.mp4")));
    QCOMPARE(tool->shown[std::size_t(tool->list->currentIndex().row())].path,
             dir_ / "T" / "grand" / "clip.mp4");
    QVERIFY(processes.detached().empty());
    QTest::mouseDClick(view, Qt::LeftButton, {}, centre(clip));
    const auto started = processes.detached();
    QCOMPARE(started.size(), std::size_t(1));
    QCOMPARE(test_support::texts_of(started[0]), test_support::texts_of(platform::reveal_command(
                                                     dir_ / "T" / "grand" / "clip.mp4", tool->os)));
    // A file under the threshold has no line: nothing stays selected.
    tool->limit->set_text(QStringLiteral("1"));
    QTest::mouseClick(tool->findChild<QPushButton *>(QStringLiteral("scan")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(tool->status->text(),
                              QStringLiteral("0 fichier(s) trouvé(s) — 0 erreur(s) d'accès"),
                              test_support::WORKER_WAIT);
    QTest::mouseClick(view, Qt::LeftButton, {}, centre(cell_named("z.zip")));
    QVERIFY(!tool->list->currentIndex().isValid());
}

void TestDiskMapTool::tooltip()
{
    LargeFilesTool *tool = searched(dir_ / "T");
    QTest::mouseClick(tool->map_button, Qt::LeftButton);
    DiskMapView *view = tool->map->view;
    const QPoint at = centre(cell_named("film.mkv"));
    QHelpEvent help(QEvent::ToolTip, at, view->mapToGlobal(at));
    QCoreApplication::sendEvent(view, &help);
    const QString expected =
        native_text(dir_ / "T" / "grand" / "film.mkv") + QStringLiteral("\n5.9 Ko");
    QCOMPARE(view->describe(view->cell_at(at)), expected);
#ifndef _WIN32
    // Wine shows no tooltip window without a display: there the text above stands for it.
    QTRY_COMPARE(QToolTip::text(), expected);
#endif
}

void TestDiskMapTool::empty_folder()
{
    fs::create_directories(dir_ / "rien");
    LargeFilesTool *tool = searched(dir_ / "rien");
    QTest::mouseClick(tool->map_button, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(tool->map->empty->isVisible(), test_support::WORKER_WAIT);
    QCOMPARE(tool->map->empty->text(), QStringLiteral("Dossier vide."));
    QVERIFY(!tool->map->view->isVisible());
    QVERIFY(legend().isEmpty());
    // A folder that holds files again shows the map.
    tool->folder->setText(test_support::path_text(dir_ / "T"));
    QTest::mouseClick(tool->findChild<QPushButton *>(QStringLiteral("scan")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(tool->map->view->isVisible(), test_support::WORKER_WAIT);
    QVERIFY(!tool->map->empty->isVisible());
}

QTEST_MAIN(TestDiskMapTool)
#include "test_disk_map_tool.moc"
