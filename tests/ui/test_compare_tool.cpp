// The two-file comparison window: its verdicts, what it refuses, an unreadable file.
#include "test_support.h"

#include "tools/files/compare_tool.h"
#include "ui/worker.h"

#include <QLabel>
#include <QLineEdit>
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

class TestCompareTool : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void compare_verdict_data();
    void compare_verdict();
    void compare_refuses_data();
    void compare_refuses();
    void compare_unreadable();

private:
    template <class Tool> Tool *open() { return windows_.open<Tool>(); }

    std::unique_ptr<test_support::TempData> data_;
    std::unique_ptr<DialogRecorder> dialogs_;
    std::unique_ptr<QTemporaryDir> files_;
    fs::path dir_;
    test_support::OpenWindows windows_;
};

void TestCompareTool::init()
{
    data_ = std::make_unique<test_support::TempData>();
    dialogs_ = std::make_unique<DialogRecorder>();
    files_ = std::make_unique<QTemporaryDir>();
    dir_ = test_support::folder_path(*files_);
}

void TestCompareTool::cleanup()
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

void TestCompareTool::compare_verdict_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b"); // null: A named in both rows
    QTest::addColumn<bool>("identical");
    QByteArray content(3 * 1024 * 1024 + 1, 'q');
    QByteArray last_changed = content;
    last_changed.back() = 'r';
    QTest::addRow("same file twice") << content << QByteArray() << true;
    QTest::addRow("two empty files") << QByteArray("") << QByteArray("") << true;
    QTest::addRow("last byte differs") << content << last_changed << false;
    QTest::addRow("different sizes") << QByteArray("1") << QByteArray("22") << false;
}

void TestCompareTool::compare_verdict()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, identical);
    auto *tool = open<CompareTool>();
    fs::create_directory(dir_ / "one");
    fs::create_directory(dir_ / "two");
    write_file(dir_ / "one" / "x.txt", a);
    const fs::path file_b = b.isNull() ? dir_ / "one" / "x.txt" : dir_ / "two" / "x.txt";
    if (!b.isNull())
        write_file(file_b, b);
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
    QCOMPARE(dialogs_->count(dialogs::Kind::Error), 0);
}

void TestCompareTool::compare_refuses_data()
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

void TestCompareTool::compare_refuses()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    auto *tool = open<CompareTool>();
    write_file(dir_ / "file", "same");
    fs::create_directory(dir_ / "folder");
#ifndef _WIN32
    QCOMPARE(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
#endif
    auto field_text = [this](const QString &name) {
        return name.isEmpty() ? QString()
                              : path_text(dir_ / test_support::native_name(name.toUtf8()));
    };
    // A first comparison sets the verdict that a refused one must leave in place.
    tool->a->setText(field_text(QStringLiteral("file")));
    tool->b->setText(field_text(QStringLiteral("file")));
    test_support::click(tool, "compare");
    QTRY_COMPARE_WITH_TIMEOUT(tool->result->text(), QStringLiteral("FICHIERS IDENTIQUES"),
                              test_support::WORKER_WAIT);
    QTRY_COMPARE_WITH_TIMEOUT(history().size(), 1, test_support::WORKER_WAIT);

    tool->a->setText(field_text(a));
    tool->b->setText(field_text(b));
    test_support::click(tool, "compare");
    QCOMPARE(dialogs_->texts(), QStringList{QStringLiteral("Sélectionne deux fichiers valides.")});
    QCOMPARE(dialogs_->calls.front().kind, dialogs::Kind::Error);
    QCOMPARE(tool->result->text(), QStringLiteral("FICHIERS IDENTIQUES"));
    QCOMPARE(tool->result->palette().color(QPalette::WindowText), theme::SUCCESS);
    QCOMPARE(history().size(), 1);
}

void TestCompareTool::compare_unreadable()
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
    QTRY_COMPARE_WITH_TIMEOUT(
        history(),
        (QList<QStringList>{{QStringLiteral("Comparaison"),
                             path_text(unreadable->filename()) + QStringLiteral(" / one")}}),
        test_support::WORKER_WAIT);

    // Equal sizes: the read fails and the failure shows; the verdict about the files before
    // is gone.
    tool->b->setText(path_text(dir_ / "empty"));
    test_support::click(tool, "compare");
    QTRY_COMPARE_WITH_TIMEOUT(dialogs_->calls.size(), std::size_t(1), test_support::WORKER_WAIT);
    QCOMPARE(dialogs_->calls.front().kind, dialogs::Kind::Error);
    QVERIFY(dialogs_->texts().front().startsWith(QStringLiteral("Erreur : ")));
    QCOMPARE(tool->result->text(), QString());
    QCOMPARE(tool->status->text(), QString());
    QCOMPARE(tool->findChild<QPushButton *>(QStringLiteral("compare"))->text(),
             QStringLiteral("Comparer"));
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
    QCOMPARE(history().size(), 1);
}

QTEST_MAIN(TestCompareTool)
#include "test_compare_tool.moc"
