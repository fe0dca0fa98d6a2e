// The hash window on one file: what it refuses, its result, an unreadable file, the chooser.
#include "test_support.h"

#include "tools/security/hash_tool.h"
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

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;
using test_support::DialogRecorder;
using test_support::history;
using test_support::path_text;
using test_support::unreadable_file;
using test_support::write_file;

class TestHashTool : public QObject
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

private:
    template <class Tool> Tool *open() { return windows_.open<Tool>(); }

    std::unique_ptr<test_support::TempData> data_;
    std::unique_ptr<DialogRecorder> dialogs_;
    std::unique_ptr<QTemporaryDir> files_;
    fs::path dir_;
    test_support::OpenWindows windows_;
};

void TestHashTool::init()
{
    data_ = std::make_unique<test_support::TempData>();
    dialogs_ = std::make_unique<DialogRecorder>();
    files_ = std::make_unique<QTemporaryDir>();
    dir_ = test_support::folder_path(*files_);
}

void TestHashTool::cleanup()
{
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
    windows_.close_all();
    // Names that are not valid UTF-8 are beyond QTemporaryDir: remove them by their bytes.
    std::error_code error;
    fs::remove_all(dir_, error);
    files_.reset();
    dialogs_.reset();
    data_.reset();
}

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

void TestHashTool::hash_refuses()
{
    QFETCH(QString, kind);
    auto *tool = open<HashTool>();
    tool->output->setPlainText(QStringLiteral("avant"));
    QString typed = path_text(dir_ / "missing.bin");
    if (kind == u"empty") {
        typed.clear();
    } else if (kind == u"folder") {
        typed = path_text(dir_);
    } else if (kind == u"fifo") {
#ifndef _WIN32
        QCOMPARE(::mkfifo((dir_ / "pipe").c_str(), 0600), 0);
        typed = path_text(dir_ / "pipe");
#endif
    }
    tool->path->setText(typed);
    test_support::click(tool, "calculate");
    QCOMPARE(dialogs_->texts(), QStringList{QStringLiteral("Fichier introuvable.")});
    QCOMPARE(dialogs_->calls.front().kind, dialogs::Kind::Error);
    QCOMPARE(dialogs_->calls.front().owner.data(), static_cast<QWidget *>(tool));
    QCOMPARE(worker::live_workers(), 0);
    QCOMPARE(tool->output->toPlainText(), QStringLiteral("avant"));
}

void TestHashTool::hash_result()
{
    auto *tool = open<HashTool>();
    const QByteArray content(999, 'x');
    fs::create_directory(dir_ / "sub");
    write_file(dir_ / "sub" / "notes.txt", content);
    tool->path->setText(path_text(dir_ / "sub" / "notes.txt"));
    test_support::click(tool, "calculate");
    QCOMPARE(tool->output->toPlainText(), QStringLiteral("Calcul en cours…"));

    const QString expected =
        QStringLiteral("Fichier : notes.txt\nTaille : 999 octets\n\nSHA-256\n%1\n\nMD5\n%2")
            .arg(QString::fromLatin1(
                     QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex()),
                 QString::fromLatin1(
                     QCryptographicHash::hash(content, QCryptographicHash::Md5).toHex()));
    QTRY_COMPARE_WITH_TIMEOUT(tool->output->toPlainText(), expected, test_support::WORKER_WAIT);
    QTRY_COMPARE_WITH_TIMEOUT(
        history(), (QList<QStringList>{{QStringLiteral("Empreinte"), QStringLiteral("notes.txt")}}),
        test_support::WORKER_WAIT);
    QVERIFY(dialogs_->calls.empty());
}

void TestHashTool::hash_unreadable_ends_visibly()
{
    const auto unreadable = unreadable_file();
    if (!unreadable)
        QSKIP("no file that cannot be read on this system");
    auto *tool = open<HashTool>();
    tool->path->setText(path_text(*unreadable));
    test_support::click(tool, "calculate");
    QTRY_COMPARE_WITH_TIMEOUT(dialogs_->calls.size(), std::size_t(1), test_support::WORKER_WAIT);
    QCOMPARE(dialogs_->calls.front().kind, dialogs::Kind::Error);
    QVERIFY2(dialogs_->texts().front().startsWith(QStringLiteral("Erreur : ")),
             qPrintable(dialogs_->texts().front()));
    QVERIFY(dialogs_->texts().front().size() > 9); // the system's description follows
    QCOMPARE(tool->output->toPlainText(), QString());
    QCOMPARE(tool->findChild<QPushButton *>(QStringLiteral("calculate"))->text(),
             QStringLiteral("Calculer"));
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
    QVERIFY(history().isEmpty());
}

void TestHashTool::hash_choose()
{
    auto *tool = open<HashTool>();
    tool->path->setText(QStringLiteral("typed"));
    test_support::click(tool, "choose"); // cancelled
    QCOMPARE(tool->path->text(), QStringLiteral("typed"));
    dialogs_->paths.push_back(QStringLiteral("/chosen/file.iso"));
    test_support::click(tool, "choose");
    QCOMPARE(tool->path->text(), QStringLiteral("/chosen/file.iso"));
    QCOMPARE(dialogs_->count(dialogs::Kind::OpenFile), 2);
    QCOMPARE(dialogs_->calls.back().owner.data(), static_cast<QWidget *>(tool));
}

QTEST_MAIN(TestHashTool)
#include "test_hash_tool.moc"
