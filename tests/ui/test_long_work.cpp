// Long work in the windows: progress, "Annuler" and Escape, drops, several windows at once.
#include "test_support.h"

#include "common/task_control.h"
#include "tools/files/compare/compare_tool.h"
#include "tools/files/compare/folder_compare_tool.h"
#include "tools/files/rename/rename_tool.h"
#include "tools/files/space/large_files_tool.h"
#include "tools/security/fingerprint/hash_tool.h"
#include "ui/number_field.h"
#include "ui/worker.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <thread>

namespace fs = std::filesystem;
using namespace Qt::Literals::StringLiterals;
using test_support::child;
using test_support::drop;
using test_support::held_open;
using test_support::history;
using test_support::write_file;

namespace {

// Unsigned 64-bit, like the counts it is compared with; tests that need an int size convert it
// themselves, as in int(3 * MIB).
constexpr std::uint64_t MIB = 1024 * 1024;
// A threshold no count reaches. Passing it for one of a Gate's two limits leaves the other limit
// alone to decide when the work is held.
constexpr std::uint64_t NEVER = std::numeric_limits<std::uint64_t>::max();

// Holds every work that has counted `files` entries or `bytes` bytes, until released or until
// its own window asks it to stop.
class Gate
{
public:
    // Installs one observer for all task controls, so works in several windows meet the same gate.
    // The lambda holds its own shared_ptr to the state, so the flags stay valid for it whatever
    // happens to the Gate object. Build the Gate after any preparatory run that must not be held.
    Gate(std::uint64_t files, std::uint64_t bytes) : state_(std::make_shared<State>())
    {
        task::Control::set_observer([state = state_, files, bytes](const task::Control &control) {
            // Work passes only while both counts are below their limits; reaching either one holds
            // it. With Gate(NEVER, MIB), 0 bytes passes and 1048576 bytes is held; with Gate(1,
            // MIB), a folder walk is held on its entries and a fingerprint on its bytes.
            const task::Snapshot seen = control.snapshot();
            if (seen.files < files && seen.bytes < bytes)
                return;
            // Counted before the wait begins, so a test that sees held() rise knows the work has
            // reached its limit and goes no further until released or stopped.
            ++state->held;
            // The wait blocks the thread that reported the count. A stop request frees only the
            // work it is addressed to, while release() frees every work at once. The flags are
            // polled each millisecond, so neither needs to wake the thread.
            while (!state->released && !control.stop_requested())
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            --state->held;
        });
    }
    // Releasing comes first: work still held when a test returns early on a failed check must get
    // out of its loop, or it would wait with nobody left to free it.
    ~Gate()
    {
        release();
        task::Control::set_observer({});
    }
    // A copy's destructor would release the shared state and remove the observer while the first
    // Gate still counted on both.
    Gate(const Gate &) = delete;
    Gate &operator=(const Gate &) = delete;

    // One-way: nothing sets the flag back, so later works pass straight through. Holding work
    // again takes a new Gate.
    void release() { state_->released = true; }
    // The number of works waiting at this moment, not a total: it falls again as each one is
    // stopped or released.
    int held() const { return state_->held; }

private:
    // Atomic because the test reads and writes these while the held works do the same from their
    // own threads.
    struct State
    {
        std::atomic<bool> released{false};
        std::atomic<int> held{0};
    };
    std::shared_ptr<State> state_;
};

// Reads the first column of the view's model, top to bottom, so it returns what the model holds
// even for rows scrolled out of sight. The named list must exist in `tool`, as the pointer is used
// unchecked.
QStringList list_lines(QWidget *tool, const char *name)
{
    auto *view = tool->findChild<QListView *>(QString::fromLatin1(name));
    QStringList lines;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        lines.append(view->model()->index(row, 0).data().toString());
    return lines;
}

// One long-work window as the cancel test sees it.
struct Scene
{
    // Becomes null when the window is destroyed, which is how a test sees that Escape really
    // closed it. The plain pointers below have no such protection and must not be used after that.
    QPointer<QWidget> window;
    QPushButton *button = nullptr;
    // These are functions rather than saved texts, so that each call reads the window as it is
    // then and can be retried until the expected text appears.
    std::function<QString()> status;   // where the window tells how far it is
    std::function<QString()> contents; // all else the user sees; the same after a stop
    std::function<QString()> outcome;  // what a completed run shows; the status by default
    // Looked at twice: at least one should be held open while the work is gated, and none may be
    // once it has been stopped.
    std::vector<fs::path> files;       // what the work holds open: files read, folders listed
    QWidget *drop_target = nullptr;    // takes `drop_path` when idle
    QString drop_path;
};

} // namespace

// Qt Test runs each private slot as a test, and a slot with the same name plus "_data" supplies
// its rows. The Q_OBJECT macro in a source file is why the generated .moc is included at the end.
class TestLongWork : public test_support::WindowTest
{
    Q_OBJECT

private slots:
    // Runs after each row, failed ones included. The observer goes before the base class cleans
    // up, so whatever work is still counting at that point is no longer watched.
    void cleanup()
    {
        task::Control::set_observer({});
        WindowTest::cleanup();
    }

    void progress_then_stop_data();
    void progress_then_stop();
    void closing_still_records_data();
    void closing_still_records();
    void drops_data();
    void drops();
    void several_at_once();
    void fingerprint_follows_the_path_data();
    void fingerprint_follows_the_path();
    void comparison_verdict_clears();
    void fingerprint_works_take_turns_data();
    void fingerprint_works_take_turns();

private:
    // The click is delivered before this returns, so a button's new text can be compared on the
    // very next line without waiting.
    static void press(QPushButton *button) { QTest::mouseClick(button, Qt::LeftButton); }

    // The window of `tool`, left as a first run made it, then started again on the fixture
    // whose reading the test gates.
    void prepare(const QString &tool, Scene &scene);
    // Each of these opens its window, writes its files and fills the scene. Their checks return
    // only from themselves when they fail, so prepare() has to look at the test's state
    // afterwards.
    void prepare_fingerprint(const QString &tool, Scene &scene);
    void prepare_two_files(const QString &tool, Scene &scene);
    void prepare_folders(const QString &tool, Scene &scene);
    void prepare_large_files(const QString &tool, Scene &scene);
};

// Looks the tool up by its exact name and hands over to that tool's own preparer, then fills in
// what the preparer left empty. A failed check here leaves only this method, so callers test
// currentTestFailed() before touching the scene.
void TestLongWork::prepare(const QString &tool, Scene &scene)
{
    // Each tool's window and fixture; the folder comparison's two variants share one.
    using Preparer = void (TestLongWork::*)(const QString &tool, Scene &scene);
    static const std::pair<QString, Preparer> preparers[] = {
        {QStringLiteral("fingerprint"), &TestLongWork::prepare_fingerprint},
        {QStringLiteral("two files"), &TestLongWork::prepare_two_files},
        {QStringLiteral("folders, walk"), &TestLongWork::prepare_folders},
        {QStringLiteral("folders, contents"), &TestLongWork::prepare_folders},
        {QStringLiteral("large files"), &TestLongWork::prepare_large_files},
    };
    // The names are matched whole. The same string reaches the preparer, which lets
    // prepare_folders() tell its two variants apart.
    const auto found = std::find_if(std::begin(preparers), std::end(preparers),
                                    [&tool](const auto &entry) { return entry.first == tool; });
    QVERIFY2(found != std::end(preparers), qPrintable(tool));
    (this->*found->second)(tool, scene);
    // A preparer that failed may have left the button or the functions unset, so nothing more is
    // built on the scene.
    if (QTest::currentTestFailed())
        return;
    // A single file is something the fingerprint window and a field of the two-file window accept
    // when idle. A refusal during work is then due to the work and not to what was dropped.
    if (scene.drop_path.isEmpty())
        scene.drop_path = test_support::path_text(bed_->dir / "big.bin");
    // The status alone is enough where the final text replaces the progress text. Only the
    // two-file window shows its result in another label and sets its own function.
    if (!scene.outcome)
        scene.outcome = scene.status;
    // The fingerprint's file, and a file to drop elsewhere.
    test_support::write_filled(bed_->dir / "big.bin", 3 * MIB);
}

// No first run is made here: the earlier result is simply put in the output as text, so this
// preparation adds nothing to the history. The caller presses the button for the first real
// calculation.
void TestLongWork::prepare_fingerprint(const QString &, Scene &scene)
{
    auto *window = open<HashTool>();
    test_support::write_filled(bed_->dir / "big.bin", 3 * MIB);
    child<QLineEdit>(window, "path")->setText(test_support::path_text(bed_->dir / "big.bin"));
    child<QPlainTextEdit>(window, "output")->setPlainText(QStringLiteral("résultat précédent"));
    scene.window = window;
    scene.button = window->findChild<QPushButton *>(QStringLiteral("calculate"));
    // This window shows its progress, its cancel message and its result in the same output box.
    // That is why the output serves as the status and is left out of `contents`, which must not
    // change over a stop.
    scene.status = [window] { return child<QPlainTextEdit>(window, "output")->toPlainText(); };
    scene.contents = [window] { return child<QLineEdit>(window, "path")->text(); };
    scene.files = {bed_->dir / "big.bin"};
    scene.drop_target = window;
}

// Runs one comparison to its end so that a verdict is on display, then points the fields at a
// different pair. The window is therefore idle but shows an old result when the test starts its
// own run.
void TestLongWork::prepare_two_files(const QString &, Scene &scene)
{
    auto *window = open<CompareTool>();
    test_support::write_filled(bed_->dir / "A" / "big.bin", 2 * MIB);
    test_support::write_filled(bed_->dir / "B" / "big.bin", 2 * MIB);
    // One byte against 2 MiB: the two files cannot be equal, so the first verdict is certain.
    test_support::write_filled(bed_->dir / "small", 1);
    // A first verdict, about other files: the next comparison clears it as it starts.
    child<QLineEdit>(window, "a")->setText(test_support::path_text(bed_->dir / "small"));
    child<QLineEdit>(window, "b")->setText(test_support::path_text(bed_->dir / "A" / "big.bin"));
    press(window->findChild<QPushButton *>(QStringLiteral("compare")));
    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(window, "result")->text(),
                              QStringLiteral("FICHIERS DIFFÉRENTS"), test_support::WORKER_WAIT);
    // Both files have the same size and the same fill, so a run to its end must find them
    // identical. Together they make the 4 MiB total that the progress text shows.
    child<QLineEdit>(window, "a")->setText(test_support::path_text(bed_->dir / "A" / "big.bin"));
    child<QLineEdit>(window, "b")->setText(test_support::path_text(bed_->dir / "B" / "big.bin"));
    scene.window = window;
    scene.button = window->findChild<QPushButton *>(QStringLiteral("compare"));
    scene.status = [window] { return child<QLabel>(window, "status")->text(); };
    // The verdict is left out on purpose: it is cleared as a comparison starts and does not come
    // back after a stop, so it would differ from the text saved before.
    scene.contents = [window] {
        return child<QLineEdit>(window, "a")->text() + u'|' + child<QLineEdit>(window, "b")->text();
    };
    // A completed comparison leaves the status empty, so the joined text starts with the
    // separator: "|FICHIERS IDENTIQUES".
    scene.outcome = [window] {
        return child<QLabel>(window, "status")->text() + u'|' +
               child<QLabel>(window, "result")->text();
    };
    scene.files = {bed_->dir / "A" / "big.bin", bed_->dir / "B" / "big.bin"};
    scene.drop_target = child<QLineEdit>(window, "a");
}

// Serves both folder variants. Each starts from a completed comparison, so the model already has
// rows and the test can check that a stop leaves them as they were.
void TestLongWork::prepare_folders(const QString &tool, Scene &scene)
{
    auto *window = open<FolderCompareTool>();
    for (const char *side : {"A", "B"}) {
        // The fill is the first letter of the side's name, so x, y and z have 10 bytes on both
        // sides but different contents: three differences in every run.
        for (const char *name : {"x", "y", "z"})
            test_support::write_filled(bed_->dir / side / name, 10, *side);
        // Written with the default fill on both sides, so it is the one identical file. Its size
        // also makes reading the contents the long part of this variant.
        if (tool == u"folders, contents")
            test_support::write_filled(bed_->dir / side / "big.bin", 2 * MIB);
    }
    child<QLineEdit>(window, "folder_a")->setText(test_support::path_text(bed_->dir / "A"));
    child<QLineEdit>(window, "folder_b")->setText(test_support::path_text(bed_->dir / "B"));
    scene.window = window;
    scene.button = child<QPushButton>(window, "compare");
    // The click has already turned the button to "Annuler" when the wait below begins, so seeing
    // "Comparer" again means the run ended and not that it has yet to start.
    press(scene.button);
    QTRY_COMPARE_WITH_TIMEOUT(scene.button->text(), QStringLiteral("Comparer"),
                              test_support::WORKER_WAIT);
    scene.status = [window] { return child<QLabel>(window, "status")->text(); };
    // Joins both fields with the first two columns of each result row. Comparing this single text
    // before and after a stop shows a lost, added or altered row.
    scene.contents = [window] {
        QStringList rows{child<QLineEdit>(window, "folder_a")->text(),
                         child<QLineEdit>(window, "folder_b")->text()};
        for (int row = 0; row < child<FolderCompareModel>(window, "model")->rowCount(); ++row)
            rows.append(
                child<FolderCompareModel>(window, "model")->index(row, 0).data().toString() + u' ' +
                child<FolderCompareModel>(window, "model")->index(row, 1).data().toString());
        return rows.join(u'|');
    };
    // What is open depends on where the gate holds the work: the two large files while contents
    // are read, the folders themselves while they are listed.
    if (tool == u"folders, contents")
        scene.files = {bed_->dir / "A" / "big.bin", bed_->dir / "B" / "big.bin"};
    else
        scene.files = {bed_->dir / "A", bed_->dir / "B"};
    // Set here because the default in prepare() is a file, which a folder field refuses even when
    // idle. That refusal would prove nothing about the running work.
    scene.drop_target = child<QLineEdit>(window, "folder_a");
    scene.drop_path = test_support::path_text(bed_->dir / "B");
}

// Makes a first scan of three small files, so the list is filled before the test starts the scan
// it will stop.
void TestLongWork::prepare_large_files(const QString &, Scene &scene)
{
    auto *window = open<LargeFilesTool>();
    for (const char *name : {"x", "y", "z"})
        test_support::write_filled(bed_->dir / "disque" / name, 10);
    child<QLineEdit>(window, "folder")->setText(test_support::path_text(bed_->dir / "disque"));
    // With the limit at 0 even the 10-byte files are listed, so the fixture needs no large file
    // for this tool.
    child<WholeNumberField>(window, "limit")->set_text(QStringLiteral("0"));
    scene.window = window;
    scene.button = window->findChild<QPushButton *>(QStringLiteral("scan"));
    press(scene.button);
    // Both waits are needed: the list tells that the scan found its three files, the button that
    // the window is idle and can be started again.
    QTRY_COMPARE_WITH_TIMEOUT(list_lines(window, "list").size(), 3, test_support::WORKER_WAIT);
    QTRY_COMPARE_WITH_TIMEOUT(scene.button->text(), QStringLiteral("Analyser"),
                              test_support::WORKER_WAIT);
    scene.status = [window] { return child<QLabel>(window, "status")->text(); };
    scene.contents = [window] {
        return child<QLineEdit>(window, "folder")->text() + u'|' +
               list_lines(window, "list").join(u'|');
    };
    // Only the folder is named: this work is held while it lists entries, not while it reads a
    // file.
    scene.files = {bed_->dir / "disque"};
    scene.drop_target = child<QLineEdit>(window, "folder");
    // The folder above the one in the field, so a drop wrongly accepted would change the field and
    // be seen in `contents` too.
    scene.drop_path = test_support::path_text(bed_->dir);
}

// Each row gives the tool, the point where its work is held, the texts expected there and at the
// end, and the way to stop it. The gate is set by bytes where contents are read and by entries
// where folders are walked.
void TestLongWork::progress_then_stop_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<quint64>("gate_files");
    QTest::addColumn<quint64>("gate_bytes");
    QTest::addColumn<QString>("partial");
    QTest::addColumn<bool>("escape");
    QTest::addColumn<QString>("idle_text");
    QTest::addColumn<QString>("done"); // what a run to its end shows
    // Rounded down, like the percentage in the text: 1 MiB of 3 gives 33 % and 333, 1 MiB of 4
    // gives 25 % and 250. A walk has no known total, hence -1.
    QTest::addColumn<int>("bar");      // thousandths of the total; -1 busy
    // 3 MiB of "x".
    const QString fingerprint =
        QStringLiteral("Fichier : big.bin\nTaille : 3,145,728 octets\n\nSHA-256\n"
                       "3bea8a9a07c1e8dcaa4c1b816815c35a29b4fb585ba6ecc70ea44840a794cfb3\n\n"
                       "MD5\nc1887f0c970afa48194adf7f5c504696");
    // The same work is stopped by the button in this row and by Escape in the next; all other
    // values are equal, so both ways must leave the window in the same state.
    QTest::addRow("fingerprint, Annuler")
        << QStringLiteral("fingerprint") << quint64(NEVER) << quint64(MIB)
        << QStringLiteral("Calcul en cours… 1.0 Mo sur 3.0 Mo (33 %)") << false
        << QStringLiteral("Calculer") << fingerprint << 333;
    QTest::addRow("fingerprint, Escape")
        << QStringLiteral("fingerprint") << quint64(NEVER) << quint64(MIB)
        << QStringLiteral("Calcul en cours… 1.0 Mo sur 3.0 Mo (33 %)") << true
        << QStringLiteral("Calculer") << fingerprint << 333;
    QTest::addRow("two files, Annuler")
        << QStringLiteral("two files") << quint64(NEVER) << quint64(MIB)
        << QStringLiteral("Analyse en cours… 1.0 Mo sur 4.0 Mo (25 %)") << false
        << QStringLiteral("Comparer") << QStringLiteral("|FICHIERS IDENTIQUES") << 250;
    // A limit of one entry holds the walk at the first count it reports. The expected text puts
    // that count at 3, the number of files in one folder.
    QTest::addRow("folders, walk, Escape")
        << QStringLiteral("folders, walk") << quint64(1) << quint64(NEVER)
        << QStringLiteral("Analyse en cours… 3 fichier(s) examiné(s)") << true
        << QStringLiteral("Comparer") << QStringLiteral("0 identique(s) — 3 différence(s)") << -1;
    // A limit of one byte holds at the first bytes counted, here 2 MiB. The total is 4 MiB plus
    // the six 10-byte files: 2097152 of 4194364 is just under a half, so 49 % and 499, not 50 and
    // 500.
    QTest::addRow("folders, contents, Annuler")
        << QStringLiteral("folders, contents") << quint64(NEVER) << quint64(1)
        << QStringLiteral("Analyse en cours… 2.0 Mo sur 4.0 Mo (49 %)") << false
        << QStringLiteral("Comparer") << QStringLiteral("1 identique(s) — 3 différence(s)") << 499;
    QTest::addRow("large files, Annuler")
        << QStringLiteral("large files") << quint64(1) << quint64(NEVER)
        << QStringLiteral("Analyse en cours… 3 fichier(s) examiné(s)") << false
        << QStringLiteral("Analyser")
        << QStringLiteral("3 fichier(s) trouvé(s) — 0 erreur(s) d'accès") << -1;
}

// The work is held mid-way: the status shows a partial figure, the bar under it and the taskbar
// button how far it is (or that it is busy), the button reads "Annuler" and drops wait. A stop
// then leaves the window as it was, says "Opération annulée.", hides the bar, clears the
// taskbar button, records nothing and keeps no file open.
void TestLongWork::progress_then_stop()
{
    QFETCH(QString, tool);
    QFETCH(quint64, gate_files);
    QFETCH(quint64, gate_bytes);
    QFETCH(QString, partial);
    QFETCH(bool, escape);
    QFETCH(QString, idle_text);
    QFETCH(QString, done);
    QFETCH(int, bar);
    Scene scene;
    prepare(tool, scene);
    if (QTest::currentTestFailed())
        return;
    // The preparatory run may still be finishing behind an idle window. Waiting keeps its history
    // entry out of the later comparison and its counts away from the gate.
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
    // Saved after the first run and before the gated one: this is the state that a stop has to
    // leave in place.
    const QString before = scene.contents();
    const auto recorded = history();
    auto *progress = scene.window->findChild<QProgressBar *>(QStringLiteral("progress"));
    QVERIFY(progress);
    QVERIFY(!progress->isVisible());
    // Created before the button is pressed, so that the first state it records is the one set as
    // the work starts.
    test_support::TaskbarRecorder taskbar;

    Gate gate(gate_files, gate_bytes);
    press(scene.button);
    // Checked without waiting: the window must offer the stop as soon as the click is handled,
    // before the work has reported anything.
    QCOMPARE(scene.button->text(), QStringLiteral("Annuler"));
    QVERIFY(progress->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(gate.held(), 1, test_support::WORKER_WAIT);
    // The work is already held here, but the window may show its last count a little later. The
    // count can no longer move, so the text settles on one exact value.
    QTRY_COMPARE_WITH_TIMEOUT(scene.status(), partial, test_support::WORKER_WAIT);
    QVERIFY(progress->isVisible());
    QVERIFY(!progress->isTextVisible());
    // The recorder's own wording: 333 thousandths reads "normal 333", and an unknown total reads
    // "busy".
    const QString held_state =
        bar < 0 ? QStringLiteral("busy") : QStringLiteral("normal %1").arg(bar);
    QTRY_COMPARE_WITH_TIMEOUT(taskbar.states.last(), held_state, test_support::WORKER_WAIT);
    if (bar < 0) {
        // A maximum of 0, with a minimum of 0, is how QProgressBar shows a busy bar without a
        // figure.
        QCOMPARE(progress->maximum(), 0);
    } else {
        QCOMPARE(progress->maximum(), 1000);
        QCOMPARE(progress->value(), bar);
    }
    // The bar sits under the status line.
    const QWidget *status_widget = scene.window->findChild<QWidget *>(
        tool == u"fingerprint" ? QStringLiteral("output") : QStringLiteral("status"));
    // Both positions are converted to the window's coordinates, since the two widgets may have
    // different parents. The top of the bar must not be above the bottom of the status.
    QVERIFY(progress->mapTo(scene.window, QPoint(0, 0)).y() >=
            status_widget->mapTo(scene.window, QPoint(0, status_widget->height())).y());
    // Being read or listed: the check after the stop can fail. Under Wine a folder being listed
    // does not refuse an exclusive open, so there only files being read can show.
    bool showable = true;
#ifdef _WIN32
    showable = std::any_of(scene.files.begin(), scene.files.end(),
                           [](const fs::path &path) { return fs::is_regular_file(path); });
#endif
    // One held path is enough, as a work need not have all of them open at the same moment.
    if (showable)
        QVERIFY(std::any_of(scene.files.begin(), scene.files.end(),
                            [](const fs::path &path) { return held_open(path); }));
    // The path is of a kind the target takes when idle, so only the running work explains the
    // refusal.
    QVERIFY(!drop(scene.drop_target, {scene.drop_path})); // no drop while it works

    // Key events go to the focused widget, which exists only in an active window, so the test
    // waits for activation before giving the button the focus.
    scene.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(scene.window));
    // From the keyboard, on the focused button: the focus stays there through the stop.
    scene.button->setFocus(Qt::TabFocusReason);
    // Escape stops the work as long as it runs; the same key closes the window at the end of this
    // test, when nothing is running.
    if (escape)
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    else
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // The work is still at the gate, which is not released here. It gets out because the gate also
    // watches for the stop request.
    QTRY_COMPARE_WITH_TIMEOUT(scene.status(), QStringLiteral("Opération annulée."),
                              test_support::WORKER_WAIT);
    QCOMPARE(scene.button->text(), idle_text);
    QVERIFY(scene.button->isEnabled());
    // Disabling or hiding the button during the stop would move the focus elsewhere and leave a
    // keyboard user lost.
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(scene.button));
    QVERIFY(!progress->isVisible());
    QCOMPARE(taskbar.states.first(), QStringLiteral("busy"));
    QCOMPARE(taskbar.states.last(), QStringLiteral("none"));
    QCOMPARE(scene.contents(), before);
    // Checked at once, without retries: when the window says the work is cancelled, the files must
    // already be free to move or delete.
    for (const fs::path &file : scene.files)
        QVERIFY2(!held_open(file), qPrintable(test_support::path_text(file)));
    // A history entry could still be written by work that is ending, so the history is compared
    // only when no worker is left.
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
    QCOMPARE(history(), recorded);
    QVERIFY(bed_->dialogs.calls.empty());

    // The window starts again at once and runs to its end, recorded once, with no message;
    // idle, Escape closes it.
    gate.release();
    // The gate is released first, or this second run would be held at the same count as the one
    // before.
    press(scene.button);
    QTRY_COMPARE_WITH_TIMEOUT(scene.button->text(), idle_text, test_support::WORKER_WAIT);
    QCOMPARE(scene.outcome(), done);
    QTRY_COMPARE_WITH_TIMEOUT(history().size(), recorded.size() + 1, test_support::WORKER_WAIT);
    // The newest entry comes first. Skipping it must give back the earlier history, unchanged and
    // in the same order.
    QCOMPARE(history().mid(1), recorded);
    QVERIFY(bed_->dialogs.texts().isEmpty());
    QVERIFY(!progress->isVisible());
    QCOMPARE(taskbar.states.last(), QStringLiteral("none"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    // The pointer turns null only when the window is destroyed, so this asks for more than a
    // hidden window.
    QTRY_VERIFY_WITH_TIMEOUT(!scene.window, test_support::WORKER_WAIT);
}

// Gives the two tools whose work is held on bytes, each with the history entry expected: the kind
// of work, then the file names. Both compared files are called big.bin, so the name appears twice.
void TestLongWork::closing_still_records_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QStringList>("entry");
    QTest::addRow("fingerprint") << QStringLiteral("fingerprint")
                                 << QStringList{QStringLiteral("Empreinte"),
                                                QStringLiteral("big.bin")};
    QTest::addRow("two files") << QStringLiteral("two files")
                               << QStringList{QStringLiteral("Comparaison"),
                                              QStringLiteral("big.bin / big.bin")};
}

// Closing the window is no stop: the work ends and its history entry is written.
void TestLongWork::closing_still_records()
{
    QFETCH(QString, tool);
    QFETCH(QStringList, entry);
    Scene scene;
    prepare(tool, scene);
    if (QTest::currentTestFailed())
        return;
    // The first comparison of the two-file window writes its own entry. It must be in the history
    // before the count is taken, or it would be mistaken for the one under test.
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
    const int before = int(history().size());
    Gate gate(NEVER, MIB);
    press(scene.button);
    QTRY_COMPARE_WITH_TIMEOUT(gate.held(), 1, test_support::WORKER_WAIT);
    // Closed while the work is held, so the window is sure to go before the work ends. Nothing in
    // the scene is used after this line, since its pointers may no longer be valid.
    scene.window->close();
    gate.release();
    // No window is left to tell that the work has ended, so the worker count is the only sign to
    // wait for.
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
    const auto entries = history();
    QCOMPARE(int(entries.size()), before + 1);
    QCOMPARE(entries.front(), entry);
}

// Each row drops names from the fixture on a widget and says whether they are accepted and what
// each field holds afterwards. Text after "=" is a path inside the fixture; nothing after it means
// the field stays empty.
void TestLongWork::drops_data()
{
    QTest::addColumn<QString>("tool");
    QTest::addColumn<QString>("target"); // object name; empty: the window itself
    QTest::addColumn<QStringList>("dropped");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QStringList>("fields"); // "name=text", the text relative to the fixture
    const QStringList no_change{QStringLiteral("untouched")};
    QTest::addRow("fingerprint: a file anywhere, then run")
        << QStringLiteral("fingerprint") << QString() << QStringList{QStringLiteral("a.txt")}
        << true << QStringList{QStringLiteral("path=a.txt")};
    QTest::addRow("fingerprint: a file on its field")
        << QStringLiteral("fingerprint") << QStringLiteral("path")
        << QStringList{QStringLiteral("a.txt")} << true
        << QStringList{QStringLiteral("path=a.txt")};
    QTest::addRow("fingerprint: a folder")
        << QStringLiteral("fingerprint") << QStringLiteral("path")
        << QStringList{QStringLiteral("dossier")} << false << QStringList{QStringLiteral("path=")};
    QTest::addRow("fingerprint: two files")
        << QStringLiteral("fingerprint") << QString()
        << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")} << false
        << QStringList{QStringLiteral("path=")};
    QTest::addRow("two files: both on the window")
        << QStringLiteral("two files") << QString()
        << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")} << true
        << QStringList{QStringLiteral("a=a.txt"), QStringLiteral("b=b.txt")};
    // Two files dropped on one field fill both fields in the order dropped, as they do on the
    // window: the field under the pointer does not matter.
    QTest::addRow("two files: both on field B")
        << QStringLiteral("two files") << QStringLiteral("b")
        << QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt")} << true
        << QStringList{QStringLiteral("a=a.txt"), QStringLiteral("b=b.txt")};
    QTest::addRow("two files: one on field B")
        << QStringLiteral("two files") << QStringLiteral("b")
        << QStringList{QStringLiteral("b.txt")} << true
        << QStringList{QStringLiteral("a="), QStringLiteral("b=b.txt")};
    // A single file is taken by a field, as in the row above, but refused by the window as a
    // whole.
    QTest::addRow("two files: one on the window")
        << QStringLiteral("two files") << QString() << QStringList{QStringLiteral("b.txt")} << false
        << QStringList{QStringLiteral("a="), QStringLiteral("b=")};
    // One unsuitable item refuses the whole drop: the valid file is not put in its field either.
    QTest::addRow("two files: a file and a folder")
        << QStringLiteral("two files") << QStringLiteral("a")
        << QStringList{QStringLiteral("a.txt"), QStringLiteral("dossier")} << false
        << QStringList{QStringLiteral("a="), QStringLiteral("b=")};
    QTest::addRow("folders: a folder on field B")
        << QStringLiteral("folders") << QStringLiteral("folder_b")
        << QStringList{QStringLiteral("dossier")} << true
        << QStringList{QStringLiteral("folder_a="), QStringLiteral("folder_b=dossier")};
    QTest::addRow("folders: a file on field A")
        << QStringLiteral("folders") << QStringLiteral("folder_a")
        << QStringList{QStringLiteral("a.txt")} << false
        << QStringList{QStringLiteral("folder_a="), QStringLiteral("folder_b=")};
    QTest::addRow("folders: two folders on field A")
        << QStringLiteral("folders") << QStringLiteral("folder_a")
        << QStringList{QStringLiteral("dossier"), QStringLiteral("autre")} << false
        << QStringList{QStringLiteral("folder_a="), QStringLiteral("folder_b=")};
    QTest::addRow("large files: a folder")
        << QStringLiteral("large files") << QStringLiteral("folder")
        << QStringList{QStringLiteral("dossier")} << true
        << QStringList{QStringLiteral("folder=dossier")};
    QTest::addRow("large files: a file")
        << QStringLiteral("large files") << QStringLiteral("folder")
        << QStringList{QStringLiteral("a.txt")} << false << QStringList{QStringLiteral("folder=")};
    // The expected preview is checked in drops(), with no button pressed in between.
    QTest::addRow("rename: a folder, previewed at once")
        << QStringLiteral("rename") << QStringLiteral("folder")
        << QStringList{QStringLiteral("dossier")} << true
        << QStringList{QStringLiteral("folder=dossier")};
    QTest::addRow("rename: a file")
        << QStringLiteral("rename") << QStringLiteral("folder")
        << QStringList{QStringLiteral("a.txt")} << false << QStringList{QStringLiteral("folder=")};
}

// Builds one fixture for all tools, drops the row's items, then checks the fields, a move-only
// drag and what the drop started.
void TestLongWork::drops()
{
    QFETCH(QString, tool);
    QFETCH(QString, target);
    QFETCH(QStringList, dropped);
    QFETCH(bool, accepted);
    QFETCH(QStringList, fields);
    test_support::write_filled(bed_->dir / "a.txt", 3, 'a');
    test_support::write_filled(bed_->dir / "b.txt", 3, 'b');
    // The only file in this folder, so the rename preview has exactly one line; its upper-case
    // extension shows the change to lower case.
    test_support::write_filled(bed_->dir / "dossier" / "photo.JPG", 1);
    fs::create_directories(bed_->dir / "autre");
    // The casts give all branches the same pointer type. Any tool name not listed before it opens
    // the rename window.
    QWidget *window = tool == u"fingerprint"   ? static_cast<QWidget *>(open<HashTool>())
                      : tool == u"two files"   ? static_cast<QWidget *>(open<CompareTool>())
                      : tool == u"folders"     ? static_cast<QWidget *>(open<FolderCompareTool>())
                      : tool == u"large files" ? static_cast<QWidget *>(open<LargeFilesTool>())
                                               : static_cast<QWidget *>(open<RenameTool>());
    QWidget *widget = target.isEmpty() ? window : window->findChild<QWidget *>(target);
    QVERIFY(widget);
    QStringList paths;
    for (const QString &name : dropped)
        paths.append(test_support::path_text(bed_->dir / name.toStdString()));
    QCOMPARE(drop(widget, paths), accepted);
    for (const QString &field : fields) {
        const QString name = field.section(u'=', 0, 0);
        // Takes everything after the first "=", so a path that contains that sign would stay
        // whole.
        const QString relative = field.section(u'=', 1);
        auto *line = window->findChild<QLineEdit *>(name);
        QVERIFY2(line, qPrintable(name));
        // An empty name is compared with an empty string; joined to the fixture folder it would
        // give that folder's path instead. Other paths are expected with the platform's own
        // separators.
        QCOMPARE(line->text(), relative.isEmpty()
                                   ? QString()
                                   : QDir::toNativeSeparators(test_support::path_text(
                                         bed_->dir / relative.toStdString())));
    }
    // A move-only drag is refused: the file manager would delete what it dropped.
    auto *first = window->findChild<QLineEdit *>(fields.front().section(u'=', 0, 0));
    // The text is saved after the first drop, which may have filled the field, so the refused drag
    // must leave that value and not an empty one.
    const QString kept = first->text();
    QVERIFY(!drop(widget, paths, Qt::MoveAction));
    QCOMPARE(first->text(), kept);

    if (accepted && tool == u"fingerprint") { // filled and run
        QTRY_VERIFY_WITH_TIMEOUT(child<QPlainTextEdit>(window, "output")
                                     ->toPlainText()
                                     .startsWith(QStringLiteral("Fichier : a.txt\n")),
                                 test_support::WORKER_WAIT);
        // One entry in all: the accepted drop ran the work once, and the refused move did not run
        // it again.
        QTRY_COMPARE_WITH_TIMEOUT(history().size(), 1, test_support::WORKER_WAIT);
    }
    // Read with no wait, so the preview has to be ready when the drop returns. A refused drop must
    // leave the list empty.
    if (tool == u"rename")
        QCOMPARE(list_lines(window, "preview"),
                 accepted ? QStringList{QStringLiteral("photo.JPG  →  Fichier_001.jpg")}
                          : QStringList());
    if (tool != u"fingerprint") // nothing else starts on a drop
        QCOMPARE(worker::live_workers(), 0);
    QVERIFY(bed_->dialogs.calls.empty());
}

// A folder comparison, a large-file search and a fingerprint run together, each in its window;
// stopping the search leaves the other two running to their ends.
void TestLongWork::several_at_once()
{
    // Neither limit can be reached and the gate is open as well, so all three preparations run
    // freely.
    Gate gate(NEVER, NEVER);
    gate.release(); // the first runs of prepare() pass
    Scene folders, large, fingerprint;
    prepare(QStringLiteral("folders, walk"), folders);
    prepare(QStringLiteral("large files"), large);
    prepare(QStringLiteral("fingerprint"), fingerprint);
    if (QTest::currentTestFailed())
        return;
    // All preparatory work must be over before the next gate is installed, or it could be held
    // there and counted among the three.
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
    const auto recorded = history();

    // One gate suits all three: the folder walk and the search reach one entry, the fingerprint
    // reaches 1 MiB. It is destroyed before the first gate, in reverse order of declaration.
    Gate held(1, MIB);
    for (const Scene *scene : {&folders, &large, &fingerprint})
        press(scene->button);
    // Three works held at the same moment proves they run side by side; if they waited for one
    // another the count would never reach 3.
    QTRY_COMPARE_WITH_TIMEOUT(held.held(), 3, test_support::WORKER_WAIT);
    QTRY_COMPARE_WITH_TIMEOUT(folders.status(),
                              QStringLiteral("Analyse en cours… 3 fichier(s) examiné(s)"),
                              test_support::WORKER_WAIT);
    QTRY_COMPARE_WITH_TIMEOUT(large.status(),
                              QStringLiteral("Analyse en cours… 3 fichier(s) examiné(s)"),
                              test_support::WORKER_WAIT);
    QTRY_COMPARE_WITH_TIMEOUT(fingerprint.status(),
                              QStringLiteral("Calcul en cours… 1.0 Mo sur 3.0 Mo (33 %)"),
                              test_support::WORKER_WAIT);

    // The same button that started the search now stops it, as it reads "Annuler" while the work
    // runs.
    press(large.button);
    QTRY_COMPARE_WITH_TIMEOUT(large.status(), QStringLiteral("Opération annulée."),
                              test_support::WORKER_WAIT);
    // Compared at once: the stopped search has left the gate by the time its message shows, and
    // the other two have not moved.
    QCOMPARE(held.held(), 2);
    QCOMPARE(folders.button->text(), QStringLiteral("Annuler"));
    QCOMPARE(fingerprint.button->text(), QStringLiteral("Annuler"));

    held.release();
    QTRY_COMPARE_WITH_TIMEOUT(folders.status(), QStringLiteral("0 identique(s) — 3 différence(s)"),
                              test_support::WORKER_WAIT);
    QTRY_VERIFY_WITH_TIMEOUT(fingerprint.status().startsWith(QStringLiteral("Fichier : big.bin\n")),
                             test_support::WORKER_WAIT);
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
    const auto entries = history();
    // Two entries for three works started: the stopped search records nothing.
    QCOMPARE(entries.size(), recorded.size() + 2);
    // Compared as sets because either of the two remaining works may finish first.
    QCOMPARE(
        QSet<QString>({entries[0][0], entries[1][0]}),
        QSet<QString>({QStringLiteral("Empreinte"), QStringLiteral("Comparaison de dossiers")}));
}

// Crosses how the path changes with how far the work has got. The last row covers a result that is
// complete but still waits to be delivered to the window.
void TestLongWork::fingerprint_follows_the_path_data()
{
    QTest::addColumn<bool>("chosen"); // else typed
    QTest::addColumn<bool>("held");   // else the work has ended, its result not yet shown
    QTest::addRow("typed while it works") << false << true;
    QTest::addRow("chosen while it works") << true << true;
    QTest::addRow("chosen before its result shows") << true << false;
}

// Another path while a fingerprint runs: the work on the old file stops, or its result is
// dropped, and the verdict line stays empty. The expected hash is the old file's digest, so a
// verdict on the old file would read "✔ Correspond".
void TestLongWork::fingerprint_follows_the_path()
{
    QFETCH(bool, chosen);
    QFETCH(bool, held);
    auto *window = open<HashTool>();
    test_support::write_filled(bed_->dir / "big.bin", 3 * MIB);
    // Same size as the first file but another fill, so the two digests differ and a verdict shows
    // which file it was made on.
    test_support::write_filled(bed_->dir / "autre.bin", 3 * MIB, 'y');
    const QByteArray old_digest =
        QCryptographicHash::hash(QByteArray(int(3 * MIB), 'x'), QCryptographicHash::Sha256).toHex();
    // This list names autre.bin but carries the digest of big.bin. Choosing autre.bin then fills
    // the expected field with a value that only the old file would match.
    write_file(bed_->dir / "autre.bin.sha256", old_digest + "  autre.bin\n");
    if (!chosen)
        child<QLineEdit>(window, "expected")
            ->setText(QString::fromLatin1(old_digest)); // pasted by the user
    child<QLineEdit>(window, "path")->setText(test_support::path_text(bed_->dir / "big.bin"));
    auto *calculate = window->findChild<QPushButton *>(QStringLiteral("calculate"));
    const auto recorded = history();

    // Declared outside the branch so that the gate lasts until it is released further down; it
    // stays null in the row where the work has already ended.
    std::unique_ptr<Gate> gate;
    if (held) {
        gate = std::make_unique<Gate>(NEVER, MIB);
        press(calculate);
        QTRY_COMPARE_WITH_TIMEOUT(gate->held(), 1, test_support::WORKER_WAIT);
    } else {
        press(calculate);
        // Ended and posted, and nothing delivered yet: no event is processed while waiting.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        // The usual retry macros process events while they wait and would deliver the result. This
        // loop does not, so the result stays in the queue until the path has changed.
        while (worker::live_workers() > 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::yield();
        QCOMPARE(worker::live_workers(), 0);
    }
    if (chosen) {
        // The answer is queued before the click, because the chooser is asked for a path while the
        // click is being handled.
        bed_->dialogs.paths.push_back(test_support::path_text(bed_->dir / "autre.bin"));
        press(window->findChild<QPushButton *>(QStringLiteral("choose")));
        // Confirms that the digest was read from the list beside the chosen file; without it, the
        // empty verdict below would prove nothing.
        QCOMPARE(child<QLineEdit>(window, "expected")->text(), QString::fromLatin1(old_digest));
    } else {
        // One character added at the end gives "big.bin2": the smallest edit that makes the field
        // name another file.
        child<QLineEdit>(window, "path")->setFocus();
        QTest::keyClick(child<QLineEdit>(window, "path"), Qt::Key_End);
        QTest::keyClicks(child<QLineEdit>(window, "path"), QStringLiteral("2"));
    }
    QCOMPARE(child<QLabel>(window, "verdict")->text(), QString());
    // Released only after the path has changed, so the old work cannot finish while its file is
    // still the one named.
    if (gate)
        gate->release();
    QTRY_COMPARE_WITH_TIMEOUT(calculate->text(), QStringLiteral("Calculer"),
                              test_support::WORKER_WAIT);
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, 60000);
    // Delivers whatever was posted last, so that a late result for the old file would show its
    // verdict before the next check.
    QCoreApplication::processEvents();
    QCOMPARE(child<QLabel>(window, "verdict")->text(), QString());
    // The same message is expected in every row, even where the work had reached its end: the
    // window treats a result for another path as cancelled.
    QCOMPARE(child<QPlainTextEdit>(window, "output")->toPlainText(),
             QStringLiteral("Opération annulée."));
    // Limited to work that was stopped midway. Where it ran to its end, an entry may properly have
    // been written.
    if (held)
        QCOMPARE(history(), recorded);

    // The file the field names is judged on its own digest.
    if (chosen) {
        // The gate is open or was never built, so this run completes. The field names autre.bin
        // and the expected digest is that of big.bin: a mismatch is the right answer.
        press(calculate);
        QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(window, "verdict")->text(),
                                  QStringLiteral("✘ Ne correspond pas"), test_support::WORKER_WAIT);
        QVERIFY(child<QPlainTextEdit>(window, "output")
                    ->toPlainText()
                    .startsWith(QStringLiteral("Fichier : autre.bin\n")));
    }
    // Opening the file chooser counts as one call, so the typed row expects none; any message box
    // would raise the number.
    QVERIFY(bed_->dialogs.calls.size() == (chosen ? 1u : 0u)); // the chooser, nothing else
}

// The last verdict goes as a comparison starts: neither "Annuler" nor the next pair of files
// shows it again.
void TestLongWork::comparison_verdict_clears()
{
    Scene scene;
    prepare(QStringLiteral("two files"), scene);
    if (QTest::currentTestFailed())
        return;
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, 60000);
    auto *window = static_cast<CompareTool *>(scene.window.data());
    // Makes sure there is an old verdict to clear; with an empty label the checks that follow
    // would pass for no reason.
    QCOMPARE(child<QLabel>(window, "result")->text(), QStringLiteral("FICHIERS DIFFÉRENTS"));
    Gate gate(NEVER, MIB);
    press(scene.button);
    QTRY_COMPARE_WITH_TIMEOUT(gate.held(), 1, test_support::WORKER_WAIT);
    // Looked at while the work is held, so the label was emptied at the start and not by the
    // arrival of a new result.
    QCOMPARE(child<QLabel>(window, "result")->text(), QString());
    // The second press on the same button is the stop. The old verdict must not come back with the
    // cancel message.
    press(scene.button);
    QTRY_COMPARE_WITH_TIMEOUT(scene.status(), QStringLiteral("Opération annulée."),
                              test_support::WORKER_WAIT);
    QCOMPARE(child<QLabel>(window, "result")->text(), QString());
    gate.release();
    // After the release the same pair is compared to its end, which shows that the label is still
    // filled when there is a real result.
    press(scene.button);
    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(window, "result")->text(),
                              QStringLiteral("FICHIERS IDENTIQUES"), test_support::WORKER_WAIT);
}

// Covers the six ordered pairs of the window's three works. The names are those of the buttons,
// which the test uses to find them.
void TestLongWork::fingerprint_works_take_turns_data()
{
    QTest::addColumn<QString>("running");
    QTest::addColumn<QString>("pressed");
    // Checking a list has its own progress wording, so this text also tells which kind of work is
    // writing to the shared output.
    QTest::addColumn<QString>("lead"); // the running work's progress text
    const QString calculating = QStringLiteral("Calcul en cours…");
    const QString verifying = QStringLiteral("Vérification en cours…");
    QTest::addRow("file, then folder") << u"calculate"_s << u"hash_folder"_s << calculating;
    QTest::addRow("file, then list") << u"calculate"_s << u"verify_list"_s << calculating;
    QTest::addRow("folder, then file") << u"hash_folder"_s << u"calculate"_s << calculating;
    QTest::addRow("folder, then list") << u"hash_folder"_s << u"verify_list"_s << calculating;
    QTest::addRow("list, then file") << u"verify_list"_s << u"calculate"_s << verifying;
    QTest::addRow("list, then folder") << u"verify_list"_s << u"hash_folder"_s << verifying;
}

// The fingerprint window's three works share one output: the one that starts takes away the
// list verdict shown under it, and while it runs the other two start nothing.
void TestLongWork::fingerprint_works_take_turns()
{
    QFETCH(QString, running);
    QFETCH(QString, pressed);
    QFETCH(QString, lead);
    auto *window = open<HashTool>();
    const fs::path tree = bed_->dir / "arbre";
    fs::create_directory(tree);
    test_support::write_filled(tree / "big.bin", 3 * MIB);
    const QByteArray digest =
        QCryptographicHash::hash(QByteArray(int(3 * MIB), 'x'), QCryptographicHash::Sha256).toHex();
    // The digest is the true one for 3 MiB of "x", so checking this list succeeds without a
    // message about a bad file.
    write_file(tree / "SHA256SUMS", digest + "  big.bin\n");
    // The calculation takes its file from this field, while the other two works ask for a path
    // through a chooser.
    child<QLineEdit>(window, "path")->setText(test_support::path_text(tree / "big.bin"));
    auto *summary = child<QLabel>(window, "list_summary");
    const auto button = [window](const QString &name) {
        return window->findChild<QPushButton *>(name);
    };
    // Sets the reply for the chooser that the named work will open. For "calculate" it changes
    // nothing, as that work asks no question.
    const auto answer = [this, &tree](const QString &name) {
        if (name == u"hash_folder")
            bed_->dialogs.paths = {test_support::path_text(tree)};
        else if (name == u"verify_list")
            bed_->dialogs.paths = {test_support::path_text(tree / "SHA256SUMS")};
    };

    // A first check of the list runs to its end so that its verdict is visible; otherwise its
    // disappearance later could not be seen.
    answer(u"verify_list"_s);
    press(button(u"verify_list"_s));
    QTRY_VERIFY_WITH_TIMEOUT(summary->isVisible(), test_support::WORKER_WAIT);
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);

    // Installed once the first check is over. Either one entry or 1 MiB holds the work, so the
    // same gate serves all three kinds.
    Gate gate(1, MIB);
    answer(running);
    press(button(running));
    QTRY_COMPARE_WITH_TIMEOUT(gate.held(), 1, test_support::WORKER_WAIT);
    QVERIFY(!summary->isVisible());
    const QString pressed_text = button(pressed)->text();
    const auto calls = bed_->dialogs.calls.size();
    // A reply is ready on purpose: if the second button did open a chooser, the work could go
    // ahead and the checks below would catch it.
    bed_->dialogs.paths = {test_support::path_text(tree)};
    press(button(pressed));
    // Unchanged calls, an unchanged label and a single held work together show that the second
    // press did nothing at all.
    QCOMPARE(bed_->dialogs.calls.size(), calls); // no chooser
    QCOMPARE(button(pressed)->text(), pressed_text);
    QCOMPARE(button(running)->text(), QStringLiteral("Annuler"));
    QVERIFY(child<QPlainTextEdit>(window, "output")->toPlainText().startsWith(lead));
    QCOMPARE(gate.held(), 1);
    gate.release();
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
    // The progress text must be gone when the work is over, replaced by its result in the shared
    // output.
    QVERIFY(!child<QPlainTextEdit>(window, "output")->toPlainText().startsWith(lead));
}

// Provides main(): it creates the application object that widgets need and runs the slots of the
// class.
QTEST_MAIN(TestLongWork)
#include "test_long_work.moc"
