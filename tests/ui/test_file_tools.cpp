// The fingerprint, two-file comparison and large-file finder windows, driven as a user would.
#include "test_support.h"

#include "common/paths.h"
#include "store/history.h"
#include "tools/files/compare_tool.h"
#include "tools/files/large_files_tool.h"
#include "tools/security/hash_tool.h"
#include "ui/number_field.h"
#include "ui/worker.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using test_support::DialogRecorder;
using test_support::path_text;
using test_support::unreadable_file;
using test_support::write_file;
using test_support::write_sparse;

namespace {

using test_support::history;

// Reads the display text of column 0, row by row, straight from the view's model. The result keeps
// the order shown to the user, so comparing two lists checks the sorting as well as the content.
// An empty model gives an empty list.
QStringList list_lines(LargeFilesTool *tool)
{
    auto *view = tool->findChild<QListView *>(QStringLiteral("list"));
    QStringList lines;
    for (int row = 0; row < view->model()->rowCount(); ++row)
        lines.append(view->model()->index(row, 0).data().toString());
    return lines;
}

} // namespace

// Qt Test runs the private slots as tests and pairs a slot with the one of the same name ending in
// _data, running it once per row. init() and cleanup() surround each such run, so rows share no
// files, history or recorded dialogs.
class TestFileTools : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void hash_refuses_data();
    void hash_refuses();
    void hash_result();
    void hash_unreadable_ends_visibly();
    void hash_choose();

    void compare_verdict_data();
    void compare_verdict();
    void compare_refuses_data();
    void compare_refuses();
    void compare_unreadable();

    void large_refuses();
    void large_search();
    void large_typed_limit_data();
    void large_typed_limit();
    void large_not_a_number();
    void large_empty_field_searches_working_directory();
    void large_history_after_close();

private:
    // Windows opened here are registered in windows_, which cleanup() closes; tests use the
    // returned pointer without deleting it.
    template <class Tool> Tool *open() { return windows_.open<Tool>(); }

    // Held by pointer because the test object outlives a single test: init() builds a fresh one
    // and cleanup() destroys it.
    std::unique_ptr<test_support::TempData> data_;
    std::unique_ptr<DialogRecorder> dialogs_;
    std::unique_ptr<QTemporaryDir> files_;
    // Path form of the folder owned by files_. It goes stale once cleanup() has run and is valid
    // again after the next init().
    fs::path dir_;
    test_support::OpenWindows windows_;
};

// Data and dialog recorder are in place before a test opens its window, so a window cannot start
// without them.
void TestFileTools::init()
{
    data_ = std::make_unique<test_support::TempData>();
    dialogs_ = std::make_unique<DialogRecorder>();
    files_ = std::make_unique<QTemporaryDir>();
    dir_ = test_support::folder_path(*files_);
}

void TestFileTools::cleanup()
{
    // Waits for the workers first: one still running may be reading files under dir_ or about to
    // add its history entry, and both are removed below.
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
    // Closes the windows while the recorder and the data still exist, since closing one may use
    // them.
    windows_.close_all();
    // Names that are not valid UTF-8 are beyond QTemporaryDir: remove them by their bytes.
    std::error_code error;
    // The overload taking an error code reports a failed removal through it instead of throwing
    // out of the cleanup.
    fs::remove_all(dir_, error);
    files_.reset();
    dialogs_.reset();
    data_.reset();
}

// The column holds a keyword rather than a path, because the temporary folder differs from one run
// to the next. hash_refuses() turns the keyword into the text to type.
void TestFileTools::hash_refuses_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addRow("empty field") << QStringLiteral("empty");
    QTest::addRow("missing file") << QStringLiteral("missing");
    QTest::addRow("folder") << QStringLiteral("folder");
#ifndef _WIN32
    QTest::addRow("named pipe") << QStringLiteral("fifo"); // no pipe in a Windows folder
#endif
}

void TestFileTools::hash_refuses()
{
    QFETCH(QString, kind);
    auto *tool = open<HashTool>();
    // Puts known text in the output so that the last check can tell "left alone" from "cleared".
    tool->output->setPlainText(QStringLiteral("avant"));
    // The "missing" row matches none of the branches below and keeps this path, which is not
    // created.
    QString typed = path_text(dir_ / "missing.bin");
    if (kind == u"empty") {
        typed.clear();
    } else if (kind == u"folder") {
        typed = path_text(dir_);
    } else if (kind == u"fifo") {
#ifndef _WIN32
        // Opening a pipe to read blocks until something opens it for writing, so the refusal has
        // to come before the file is opened. The return value is checked because a failed mkfifo
        // would turn this into a second "missing file" row.
        QCOMPARE(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
        typed = path_text(dir_ / "pipe");
#endif
    }
    tool->path->setText(typed);
    test_support::click(tool, "calculate");
    // Compared without waiting: the refusal must happen within the click, before a worker is
    // started. Comparing the whole list also proves that one dialog appeared, not several.
    QCOMPARE(dialogs_->texts(), QStringList{QStringLiteral("Fichier introuvable.")});
    QCOMPARE(dialogs_->calls.front().kind, dialogs::Kind::Error);
    // The error must belong to the tool's own window. The cast gives both arguments the pointer
    // type QCOMPARE needs.
    QCOMPARE(dialogs_->calls.front().owner.data(), static_cast<QWidget *>(tool));
    QCOMPARE(worker::live_workers(), 0);
    QCOMPARE(tool->output->toPlainText(), QStringLiteral("avant"));
}

void TestFileTools::hash_result()
{
    auto *tool = open<HashTool>();
    const QByteArray content(999, 'x');
    // The file sits in a subfolder so that the report and the history can be seen to show its name
    // without the path.
    fs::create_directory(dir_ / "sub");
    write_file(dir_ / "sub" / "notes.txt", content);
    tool->path->setText(path_text(dir_ / "sub" / "notes.txt"));
    test_support::click(tool, "calculate");
    // Read right after the click, so the placeholder has to be set by the click itself and not by
    // the worker.
    QCOMPARE(tool->output->toPlainText(), QStringLiteral("Calcul en cours…"));

    // The expected digests are computed here with Qt from the same 999 bytes, in lower-case
    // hexadecimal, so changing the content needs no new constants. The comparison is exact, line
    // breaks included.
    const QString expected =
        QStringLiteral("Fichier : notes.txt\nTaille : 999 octets\n\nSHA-256\n%1\n\nMD5\n%2")
            .arg(QString::fromLatin1(
                     QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()),
                 QString::fromLatin1(
                     QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex()));
    QTRY_COMPARE_WITH_TIMEOUT(tool->output->toPlainText(), expected, test_support::WORKER_WAIT);
    // Waits separately for the history, without assuming that the entry is stored at the moment
    // the text appears.
    QTRY_COMPARE_WITH_TIMEOUT(
        history(), (QList<QStringList>{{QStringLiteral("Empreinte"), QStringLiteral("notes.txt")}}),
        test_support::WORKER_WAIT);
    QVERIFY(dialogs_->calls.empty());
}

void TestFileTools::hash_unreadable_ends_visibly()
{
    // The helper may have no such file to offer, in which case the test is skipped rather than
    // passed without checking anything.
    const auto unreadable = unreadable_file();
    if (!unreadable)
        QSKIP("no file that cannot be read on this system");
    auto *tool = open<HashTool>();
    tool->path->setText(path_text(*unreadable));
    test_support::click(tool, "calculate");
    // Unlike a missing file, this one gets past the check made at the click. The failure comes
    // later, so the dialog has to be waited for.
    QTRY_COMPARE_WITH_TIMEOUT(dialogs_->calls.size(), std::size_t(1), test_support::WORKER_WAIT);
    QCOMPARE(dialogs_->calls.front().kind, dialogs::Kind::Error);
    QVERIFY2(dialogs_->texts().front().startsWith(QStringLiteral("Erreur : ")),
             qPrintable(dialogs_->texts().front()));
    // "Erreur : " is nine characters long, so a longer text means that something follows the
    // prefix.
    QVERIFY(dialogs_->texts().front().size() > 9); // the system's description follows
    // The "Calcul en cours…" placeholder must not survive the failure, and the button must get its
    // normal label back.
    QCOMPARE(tool->output->toPlainText(), QString());
    QCOMPARE(tool->findChild<QPushButton *>(QStringLiteral("calculate"))->text(),
             QStringLiteral("Calculer"));
    // Checking for an empty history makes sense once no worker is left that could still add an
    // entry.
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
    QVERIFY(history().isEmpty());
}

void TestFileTools::hash_choose()
{
    auto *tool = open<HashTool>();
    // With no path queued in the recorder, the first dialog acts as cancelled and the typed text
    // must stay.
    tool->path->setText(QStringLiteral("typed"));
    test_support::click(tool, "choose"); // cancelled
    QCOMPARE(tool->path->text(), QStringLiteral("typed"));
    // The queued path names no file made by this test: choosing fills the field and does not run
    // the calculation.
    dialogs_->paths.push_back(QStringLiteral("/chosen/file.iso"));
    test_support::click(tool, "choose");
    QCOMPARE(tool->path->text(), QStringLiteral("/chosen/file.iso"));
    // The cancelled dialog counts too, hence two.
    QCOMPARE(dialogs_->count(dialogs::Kind::OpenFile), 2);
    QCOMPARE(dialogs_->calls.back().owner.data(), static_cast<QWidget *>(tool));
}

void TestFileTools::compare_verdict_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b"); // null: A named in both rows
    QTest::addColumn<bool>("identical");
    // 3 × 1048576 + 1 = 3145729 bytes, one past a whole number of mebibytes. A comparison that
    // dropped a short final block would miss the changed last byte and call the files identical.
    QByteArray content(3 * 1024 * 1024 + 1, 'q');
    // QByteArray shares its data until one copy is written to, so changing the last byte here
    // leaves content as it was.
    QByteArray last_changed = content;
    last_changed.back() = 'r';
    QTest::addRow("same file twice") << content << QByteArray() << true;
    QTest::addRow("two empty files") << QByteArray("") << QByteArray("") << true;
    QTest::addRow("last byte differs") << content << last_changed << false;
    QTest::addRow("different sizes") << QByteArray("1") << QByteArray("22") << false;
}

void TestFileTools::compare_verdict()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, identical);
    auto *tool = open<CompareTool>();
    // Two folders let both files be called x.txt, so the verdict cannot come from the names and
    // the history reads "x.txt / x.txt".
    fs::create_directory(dir_ / "one");
    fs::create_directory(dir_ / "two");
    write_file(dir_ / "one" / "x.txt", a);
    // Tests for null and not for empty: the row with two empty files must still create a second
    // file, while the "same file twice" row points both fields at the first.
    const fs::path file_b = b.isNull() ? dir_ / "one" / "x.txt" : dir_ / "two" / "x.txt";
    if (!b.isNull())
        write_file(file_b, b);
    // The recorder hands these out in order, so choose_a must be clicked before choose_b.
    dialogs_->paths = {path_text(dir_ / "one" / "x.txt"), path_text(file_b)};
    test_support::click(tool, "choose_a");
    test_support::click(tool, "choose_b");
    test_support::click(tool, "compare");

    QTRY_COMPARE_WITH_TIMEOUT(tool->result->text(),
                              identical ? QStringLiteral("FICHIERS IDENTIQUES")
                                        : QStringLiteral("FICHIERS DIFFÉRENTS"),
                              test_support::WORKER_WAIT);
    QCOMPARE(tool->result->palette().color(QPalette::WindowText),
             identical ? theme::SUCCESS : theme::DANGER);
    QCOMPARE(tool->status->text(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(
        history(),
        (QList<QStringList>{{QStringLiteral("Comparaison"), QStringLiteral("x.txt / x.txt")}}),
        test_support::WORKER_WAIT);
    // Counts errors instead of asking for no calls at all, because the two file choices are
    // recorded as calls as well.
    QCOMPARE(dialogs_->count(dialogs::Kind::Error), 0);
}

// Values are names inside the temporary folder, which compare_refuses() fills with "file",
// "folder" and, outside Windows, "fifo". "missing" is not created.
void TestFileTools::compare_refuses_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addRow("empty field") << QStringLiteral("file") << QString();
    QTest::addRow("missing file") << QStringLiteral("missing") << QStringLiteral("file");
    QTest::addRow("folder") << QStringLiteral("file") << QStringLiteral("folder");
#ifndef _WIN32
    QTest::addRow("named pipe") << QStringLiteral("fifo") << QStringLiteral("file");
#endif
}

void TestFileTools::compare_refuses()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    auto *tool = open<CompareTool>();
    write_file(dir_ / "file", "same");
    fs::create_directory(dir_ / "folder");
#ifndef _WIN32
    QCOMPARE(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
#endif
    // An empty name must stay empty: joined to dir_ it would give the folder itself, and the
    // "empty field" row would repeat the "folder" row.
    auto field_text = [this](const QString &name) {
        return name.isEmpty() ? QString()
                              : path_text(dir_ / test_support::native_name(name.toUtf8()));
    };
    // A first comparison sets the verdict that a refused one must leave in place.
    tool->a->setText(field_text(QStringLiteral("file")));
    // Naming one file twice is accepted and gives "identical", which makes it a quick way to get a
    // first verdict.
    tool->b->setText(field_text(QStringLiteral("file")));
    test_support::click(tool, "compare");
    QTRY_COMPARE_WITH_TIMEOUT(tool->result->text(), QStringLiteral("FICHIERS IDENTIQUES"),
                              test_support::WORKER_WAIT);
    // The first entry must be stored before the second click; otherwise a late arrival could be
    // mistaken for an entry made by the refused comparison.
    QTRY_COMPARE_WITH_TIMEOUT(history().size(), 1, test_support::WORKER_WAIT);

    tool->a->setText(field_text(a));
    tool->b->setText(field_text(b));
    test_support::click(tool, "compare");
    // One text in total shows both that the first comparison raised no dialog and that the second
    // raised one. It is read without waiting, so the refusal belongs to the click.
    QCOMPARE(dialogs_->texts(), QStringList{QStringLiteral("Sélectionne deux fichiers valides.")});
    QCOMPARE(dialogs_->calls.front().kind, dialogs::Kind::Error);
    QCOMPARE(tool->result->text(), QStringLiteral("FICHIERS IDENTIQUES"));
    QCOMPARE(tool->result->palette().color(QPalette::WindowText), theme::SUCCESS);
    QCOMPARE(history().size(), 1);
}

void TestFileTools::compare_unreadable()
{
    const auto unreadable = unreadable_file();
    if (!unreadable)
        QSKIP("no file that cannot be read on this system");
    auto *tool = open<CompareTool>();
    write_file(dir_ / "one", "1");
    write_file(dir_ / "empty", "");

    // Sizes 0 and 1: different without reading either file.
    tool->a->setText(path_text(*unreadable));
    tool->b->setText(path_text(dir_ / "one"));
    test_support::click(tool, "compare");
    QTRY_COMPARE_WITH_TIMEOUT(tool->result->text(), QStringLiteral("FICHIERS DIFFÉRENTS"),
                              test_support::WORKER_WAIT);
    // Waited for here so that the count at the end of the test measures what the second comparison
    // adds.
    QTRY_COMPARE_WITH_TIMEOUT(
        history(),
        (QList<QStringList>{{QStringLiteral("Comparaison"),
                             path_text(unreadable->filename()) + QStringLiteral(" / one")}}),
        test_support::WORKER_WAIT);

    // Equal sizes: the read fails and the failure shows; the verdict about the files before
    // is gone.
    tool->b->setText(path_text(dir_ / "empty"));
    // Field A still names the unreadable file. Both sizes are now 0, so size no longer decides and
    // the file has to be opened.
    test_support::click(tool, "compare");
    QTRY_COMPARE_WITH_TIMEOUT(dialogs_->calls.size(), std::size_t(1), test_support::WORKER_WAIT);
    QCOMPARE(dialogs_->calls.front().kind, dialogs::Kind::Error);
    QVERIFY(dialogs_->texts().front().startsWith(QStringLiteral("Erreur : ")));
    // A failed comparison clears the verdict, whereas one refused at the click keeps it, as
    // compare_refuses() checks.
    QCOMPARE(tool->result->text(), QString());
    QCOMPARE(tool->status->text(), QString());
    QCOMPARE(tool->findChild<QPushButton *>(QStringLiteral("compare"))->text(),
             QStringLiteral("Comparer"));
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
    // Still the entry of the first comparison: a failed one adds nothing.
    QCOMPARE(history().size(), 1);
}

void TestFileTools::large_refuses()
{
    auto *tool = open<LargeFilesTool>();
    tool->folder->setText(path_text(dir_ / "missing"));
    test_support::click(tool, "scan");
    // An existing path that is a file gets the same message as a missing one, so the check is for
    // a folder and not for mere existence.
    write_file(dir_ / "file", "x");
    tool->folder->setText(path_text(dir_ / "file"));
    test_support::click(tool, "scan");
    QCOMPARE(dialogs_->texts(), (QStringList{QStringLiteral("Dossier introuvable."),
                                             QStringLiteral("Dossier introuvable.")}));
    QCOMPARE(dialogs_->count(dialogs::Kind::Error), 2);
    QCOMPARE(worker::live_workers(), 0);
    // An empty status shows that the refusal came before the "Analyse en cours…" text was set.
    QCOMPARE(tool->status->text(), QString());
}

void TestFileTools::large_search()
{
    auto *tool = open<LargeFilesTool>();
    const fs::path root = dir_ / "disque";
    fs::create_directories(root / "b");
    fs::create_directories(root / "a");
    // Sizes are multiples of 1048576 bytes: 157286400 / 1048576 = 150, which the list shows as
    // "150.0 Mo".
    write_sparse(root / "a" / "film.iso", 157286400);
    write_sparse(root / "a" / "y.iso", 104857600); // the threshold itself
    write_sparse(root / "b" / "x.iso", 104857600);
    // One byte below 100 × 1048576. It is absent from the expected list, so the limit is inclusive
    // and compared in bytes: rounded to one decimal, this file would also read "100.0 Mo".
    write_sparse(root / "a" / "short.iso", 104857599);
#ifdef _WIN32
    write_sparse(root / test_support::native_name("café.mkv"), 125829120);
    const QString odd = QStringLiteral("/café.mkv");
#else
    // The byte E9 followed by a dot is not a complete UTF-8 sequence, so the listed name has
    // U+FFFD in its place. The file must still be listed, not dropped or counted as an error.
    write_sparse(root / "caf\xE9.mkv", 125829120); // not valid UTF-8
    const QString odd = QStringLiteral("/caf\uFFFD.mkv");
#endif
    // Without links (Windows without the developer mode, Wine) the rest is the same.
    const bool links =
        test_support::make_symlink(root / "a" / "film.iso", root / "lien.iso", false) &&
        test_support::make_symlink(root / "absent", root / test_support::native_name("cassé"),
                                   false);
    dialogs_->paths.push_back(path_text(root));
    test_support::click(tool, "choose");
    QCOMPARE(tool->folder->text(), path_text(root));
    // The limit of 100 is the window's starting value, which the first search uses unchanged.
    QCOMPARE(tool->limit->value(), std::optional<std::int64_t>(100));

    test_support::click(tool, "scan");
    QCOMPARE(tool->status->text(), QStringLiteral("Analyse en cours…"));
    const QString base = path_text(root);
    // Windows lists with its own separator.
    auto line = [&base](const char *size, const QString &rel) {
        // The size fills ten columns with one decimal, followed by the unit and three spaces, then
        // the full path.
        return QString::fromUtf8(size) + QDir::toNativeSeparators(base + rel);
    };
    // Largest first, and equal sizes by descending path: /b/x.iso comes before /a/y.iso although y
    // sorts after x, so the whole path decides and not the file name.
    QStringList expected{
        line("     150.0 Mo   ", QStringLiteral("/a/film.iso")),
        line("     120.0 Mo   ", odd),
        line("     100.0 Mo   ", QStringLiteral("/b/x.iso")),
        line("     100.0 Mo   ", QStringLiteral("/a/y.iso")),
    };
    // A link to a file is listed with its target's size. It ties with film.iso at 150.0 Mo and
    // goes first because "/lien.iso" is the greater path.
    if (links)
        expected.prepend(line("     150.0 Mo   ", QStringLiteral("/lien.iso")));
    // The link whose target does not exist is the one access error.
    const QString errors = links ? QStringLiteral("1") : QStringLiteral("0");
    QTRY_COMPARE_WITH_TIMEOUT(tool->status->text(),
                              QStringLiteral("%1 fichier(s) trouvé(s) — %2 erreur(s) d'accès")
                                  .arg(expected.size())
                                  .arg(errors),
                              test_support::WORKER_WAIT);
    // Read without waiting: the list must already be complete when the final status appears.
    QCOMPARE(list_lines(tool), expected);
    QTRY_COMPARE_WITH_TIMEOUT(
        history(),
        (QList<QStringList>{{QStringLiteral("Fichiers volumineux"),
                             QStringLiteral("%1 résultat(s)").arg(expected.size())}}),
        test_support::WORKER_WAIT);

    // A second search empties the list when it starts.
    tool->limit->set_text(QStringLiteral("140"));
    // At 140 Mo the 150.0 Mo entries remain, which are the first two of the expected list with
    // links and the first one without. The broken link is met again, so the error count does not
    // change.
    test_support::click(tool, "scan");
    // Checked before the worker's answer is awaited, so old results cannot be taken for new ones.
    QCOMPARE(list_lines(tool), QStringList());
    QTRY_COMPARE_WITH_TIMEOUT(tool->status->text(),
                              QStringLiteral("%1 fichier(s) trouvé(s) — %2 erreur(s) d'accès")
                                  .arg(links ? 2 : 1)
                                  .arg(errors),
                              test_support::WORKER_WAIT);
    QCOMPARE(list_lines(tool), expected.mid(0, links ? 2 : 1));
    QCOMPARE(dialogs_->count(dialogs::Kind::Error), 0);
}

void TestFileTools::large_typed_limit_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("count");
    // The searched folder holds three files of 0, 2 and 150 Mo. A limit of 0 lets the empty one
    // through, giving 3.
    QTest::addRow("zero lists empty files") << QStringLiteral("0") << 3;
    QTest::addRow("negative lists everything") << QStringLiteral("-1") << 3;
    // 2.5 becomes 2, so the file of exactly 2 Mo is kept and the count is 2. Used as a true
    // fraction, the limit would leave only the 150 Mo file.
    QTest::addRow("fraction counts by its whole part") << QStringLiteral("2.5") << 2;
    QTest::addRow("above the range") << QStringLiteral("250000") << 0;
    // 2^44 Mo is 2^64 bytes: wrapped, it would be a threshold of 0 and list everything.
    QTest::addRow("would overflow 64 bits") << QStringLiteral("17592186044416") << 0;
    // Exponent notation counts as a number, however large: the search runs and finds nothing
    // instead of being refused like the word in large_not_a_number().
    QTest::addRow("beyond 64 bits") << QStringLiteral("1e30") << 0;
}

void TestFileTools::large_typed_limit()
{
    QFETCH(QString, typed);
    QFETCH(int, count);
    auto *tool = open<LargeFilesTool>();
    write_file(dir_ / "empty", "");
    write_sparse(dir_ / "two", 2 * 1048576);
    write_sparse(dir_ / "big", 157286400);
    tool->folder->setText(path_text(dir_));
    tool->limit->set_text(typed);
    test_support::click(tool, "scan");
    QTRY_COMPARE_WITH_TIMEOUT(
        tool->status->text(),
        QStringLiteral("%1 fichier(s) trouvé(s) — 0 erreur(s) d'accès").arg(count),
        test_support::WORKER_WAIT);
    QCOMPARE(list_lines(tool).size(), count);
    // Waits for the entry before front() is called, which needs a non-empty list.
    QTRY_COMPARE_WITH_TIMEOUT(history().size(), 1, test_support::WORKER_WAIT);
    QCOMPARE(history().front().back(), QStringLiteral("%1 résultat(s)").arg(count));
}

void TestFileTools::large_not_a_number()
{
    auto *tool = open<LargeFilesTool>();
    write_sparse(dir_ / "big", 157286400);
    tool->folder->setText(path_text(dir_));
    test_support::click(tool, "scan");
    QTRY_COMPARE_WITH_TIMEOUT(list_lines(tool).size(), 1, test_support::WORKER_WAIT);
    // The first worker must be gone, or the zero checked after the second click would say nothing
    // about that click.
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);

    tool->limit->set_text(QStringLiteral("cent"));
    test_support::click(tool, "scan");
    QCOMPARE(worker::live_workers(), 0);
    // The refusal goes to the status line and not to a dialog, as the last check of the test
    // confirms.
    QCOMPARE(tool->status->text(), QStringLiteral("Indique un nombre entier de Mo."));
    QCOMPARE(list_lines(tool).size(), 1); // the last results stay
    QCOMPARE(history().size(), 1);
    QVERIFY(dialogs_->calls.empty());
}

void TestFileTools::large_empty_field_searches_working_directory()
{
    auto *tool = open<LargeFilesTool>();
    write_sparse(dir_ / "big", 157286400);
    // Puts the working directory back when the test ends, including when a failed check returns
    // early. The directory is process-wide, so leaving it changed would affect later tests and the
    // removal of the folder.
    struct Restore
    {
        QString previous = QDir::currentPath();
        ~Restore() { QDir::setCurrent(previous); }
    } restore;
    QVERIFY(QDir::setCurrent(files_->path()));
    test_support::click(tool, "scan");
    // The folder field was left empty. The listed path starts with "./", so results stay relative
    // to the working directory and are not made absolute.
    QTRY_COMPARE_WITH_TIMEOUT(list_lines(tool),
                              QStringList{QStringLiteral("     150.0 Mo   ") +
                                          QDir::toNativeSeparators(QStringLiteral("./big"))},
                              test_support::WORKER_WAIT);
    // The walk was given "." itself: it must end before the working directory changes back.
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
}

void TestFileTools::large_history_after_close()
{
    auto *tool = open<LargeFilesTool>();
    write_sparse(dir_ / "big", 157286400);
    tool->folder->setText(path_text(dir_));
    test_support::click(tool, "scan");
    // Closes the window right after starting the search. The tool pointer is not used again, since
    // closing may destroy the window.
    tool->close();
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
    // The search runs to its end without its window and stores its entry, which must be there by
    // the time no worker is left.
    QCOMPARE(history(), (QList<QStringList>{{QStringLiteral("Fichiers volumineux"),
                                             QStringLiteral("1 résultat(s)")}}));
}

// Supplies main() with a QApplication, which widgets need. The .moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestFileTools)
#include "test_file_tools.moc"
