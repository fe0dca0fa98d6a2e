// The hash window on one file: what it refuses, its result, an unreadable file, the chooser.
#include "test_support.h"

#include "common/crypto_library.h"
#include "tools/security/fingerprint/hash_tool.h"
#include "ui/worker.h"

#include <QCryptographicHash>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <memory>
#include <optional>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using test_support::child;
using test_support::history;
using test_support::path_text;
using test_support::unreadable_file;
using test_support::write_file;

// The tests click the window's buttons and then look at four things: the recorded dialogs, the
// output area, the count of live workers and the history. What happens during the click is
// compared at once; what a worker brings is waited for.
class TestHashTool : public test_support::WindowTest
{
    Q_OBJECT

private slots:
    void hash_refuses_data();
    void hash_refuses();
    void hash_result();
    void hash_unreadable_ends_visibly();
    void hash_without_the_digest_library();
    void hash_choose();
};

// A row holds only a kind. The path is built by hash_refuses(), inside the folder of the running
// test.
void TestHashTool::hash_refuses_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addRow("empty field") << QStringLiteral("empty");
    QTest::addRow("missing file") << QStringLiteral("missing");
    QTest::addRow("folder") << QStringLiteral("folder");
#ifndef _WIN32
    QTest::addRow("named pipe") << QStringLiteral("fifo"); // no pipe in a Windows folder
#endif
}

// All the kinds must give the same error. The output is filled beforehand with "avant", to show
// that a refusal leaves an earlier result in place.
void TestHashTool::hash_refuses()
{
    QFETCH(QString, kind);
    auto *tool = open<HashTool>();
    child<QPlainTextEdit>(tool, "output")->setPlainText(QStringLiteral("avant"));
    // This is the value for the "missing" row, which no branch below changes: nothing creates that
    // file.
    QString typed = path_text(bed_->dir / "missing.bin");
    if (kind == u"empty") {
        typed.clear();
    } else if (kind == u"folder") {
        typed = path_text(bed_->dir);
    } else if (kind == u"fifo") {
#ifndef _WIN32
        // Opening a pipe for reading blocks while nobody writes to it, so the window has to refuse
        // it before a worker tries. mkfifo() returns 0 on success.
        QCOMPARE(::mkfifo((bed_->dir / "pipe").c_str(), 0600), 0);
        typed = path_text(bed_->dir / "pipe");
#endif
    }
    child<QLineEdit>(tool, "path")->setText(typed);
    test_support::click(tool, "calculate");
    // One text in the list also proves there is exactly one dialog, so front() below has an
    // element to read.
    QCOMPARE(bed_->dialogs.texts(), QStringList{QStringLiteral("Fichier introuvable.")});
    QCOMPARE(bed_->dialogs.calls.front().kind, dialogs::Kind::Error);
    QCOMPARE(bed_->dialogs.calls.front().owner.data(), static_cast<QWidget *>(tool));
    // Checked without waiting: the refusal happens in the click and no worker is started.
    QCOMPARE(worker::live_workers(), 0);
    QCOMPARE(child<QPlainTextEdit>(tool, "output")->toPlainText(), QStringLiteral("avant"));
}

// The file lies in a subfolder to show that both the result and the history entry carry its bare
// name, "notes.txt", and not its path.
void TestHashTool::hash_result()
{
    auto *tool = open<HashTool>();
    const QByteArray content(999, 'x');
    fs::create_directory(bed_->dir / "sub");
    write_file(bed_->dir / "sub" / "notes.txt", content);
    child<QLineEdit>(tool, "path")->setText(path_text(bed_->dir / "sub" / "notes.txt"));
    test_support::click(tool, "calculate");
    // Compared straight after the click, so the click itself has to put this text in place before
    // any result arrives.
    QCOMPARE(child<QPlainTextEdit>(tool, "output")->toPlainText(),
             QStringLiteral("Calcul en cours…"));

    // The digests come from QCryptographicHash over the same 999 bytes, so the window's result is
    // held against a separate computation.
    const QString expected =
        QStringLiteral("Fichier : notes.txt\nTaille : 999 octets\n\nSHA-256\n%1\n\nMD5\n%2")
            .arg(QString::fromLatin1(
                     QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()),
                 QString::fromLatin1(
                     QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex()));
    QTRY_COMPARE_WITH_TIMEOUT(child<QPlainTextEdit>(tool, "output")->toPlainText(), expected,
                              test_support::WORKER_WAIT);
    QTRY_COMPARE_WITH_TIMEOUT(
        history(), (QList<QStringList>{{QStringLiteral("Empreinte"), QStringLiteral("notes.txt")}}),
        test_support::WORKER_WAIT);
    QVERIFY(bed_->dialogs.calls.empty());
}

// The path exists, so it passes the first check and the failure comes from the worker. The window
// must then leave its running state: an error shown, the output emptied, the button back to its
// label and no history entry.
void TestHashTool::hash_unreadable_ends_visibly()
{
    const auto unreadable = unreadable_file();
    if (!unreadable)
        QSKIP("no file that cannot be read on this system");
    auto *tool = open<HashTool>();
    child<QLineEdit>(tool, "path")->setText(path_text(*unreadable));
    test_support::click(tool, "calculate");
    QTRY_COMPARE_WITH_TIMEOUT(bed_->dialogs.calls.size(), std::size_t(1),
                              test_support::WORKER_WAIT);
    QCOMPARE(bed_->dialogs.calls.front().kind, dialogs::Kind::Error);
    QVERIFY2(bed_->dialogs.texts().front().startsWith(QStringLiteral("Erreur : ")),
             qPrintable(bed_->dialogs.texts().front()));
    // The prefix "Erreur : " is 9 characters long, so a longer text has something after it.
    QVERIFY(bed_->dialogs.texts().front().size() > 9); // the system's description follows
    QCOMPARE(child<QPlainTextEdit>(tool, "output")->toPlainText(), QString());
    QCOMPARE(tool->findChild<QPushButton *>(QStringLiteral("calculate"))->text(),
             QStringLiteral("Calculer"));
    // The error can be shown before the worker has gone, hence a wait here instead of a direct
    // comparison.
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
    QVERIFY(history().isEmpty());
}

// The digests' library is loaded by the first digest: when it cannot be, the error names it.
void TestHashTool::hash_without_the_digest_library()
{
    // The destructor runs however the function is left, including the early return of a failed
    // QCOMPARE. Without it, the tests that follow would keep looking for the absent library.
    struct BackToTheBuildsLibrary
    {
        ~BackToTheBuildsLibrary() { crypto::testing::load_from({}); }
    } back;
    // Qt Test runs the slots in the order of their declaration, so hash_result() may already have
    // made digests in this process: the new name has to take effect even then.
    crypto::testing::load_from("libcrypto-absente.so.0");
    auto *tool = open<HashTool>();
    write_file(bed_->dir / "notes.txt", QByteArray("abc"));
    child<QLineEdit>(tool, "path")->setText(path_text(bed_->dir / "notes.txt"));
    test_support::click(tool, "calculate");
    QTRY_COMPARE_WITH_TIMEOUT(bed_->dialogs.calls.size(), std::size_t(1),
                              test_support::WORKER_WAIT);
    QCOMPARE(bed_->dialogs.calls.front().kind, dialogs::Kind::Error);
    QCOMPARE(bed_->dialogs.texts().front(),
             QStringLiteral("Erreur : la bibliothèque de chiffrement libcrypto-absente.so.0 est "
                            "introuvable ou ne peut pas être chargée"));
    // The "in progress" text must not remain after the failure.
    QCOMPARE(child<QPlainTextEdit>(tool, "output")->toPlainText(), QString());
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
    QVERIFY(history().isEmpty());
}

void TestHashTool::hash_choose()
{
    auto *tool = open<HashTool>();
    child<QLineEdit>(tool, "path")->setText(QStringLiteral("typed"));
    // No path has been queued, which stands for a user who closes the chooser: the typed text must
    // survive.
    test_support::click(tool, "choose"); // cancelled
    QCOMPARE(child<QLineEdit>(tool, "path")->text(), QStringLiteral("typed"));
    // This file need not exist. Choosing only fills the field; the path is checked when the
    // calculation is asked for.
    bed_->dialogs.paths.push_back(QStringLiteral("/chosen/file.iso"));
    test_support::click(tool, "choose");
    QCOMPARE(child<QLineEdit>(tool, "path")->text(), QStringLiteral("/chosen/file.iso"));
    // The cancelled chooser counts too, which proves that the first click did open it.
    QCOMPARE(bed_->dialogs.count(dialogs::Kind::OpenFile), 2);
    QCOMPARE(bed_->dialogs.calls.back().owner.data(), static_cast<QWidget *>(tool));
}

QTEST_MAIN(TestHashTool)
#include "test_hash_tool.moc"
