// The two-file comparison window: its verdicts, what it refuses, an unreadable file.
#include "test_support.h"

#include "tools/files/compare/compare_tool.h"
#include "ui/worker.h"

#include <QLabel>
#include <QLineEdit>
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

// Compares two files through the real window, driving it by the object names of its widgets. A
// test opens the tool on the temporary folder of bed_, fills or chooses both paths, clicks
// "compare" and waits for the verdict label with a timed retry, because a worker does the
// comparing. The checks then cover what goes with the verdict: its colour, the status line, the
// history entry and the recorded dialogs. A refusal is expected within the click itself, without
// any wait.
class TestCompareTool : public test_support::WindowTest
{
    Q_OBJECT

private slots:
    void compare_verdict_data();
    void compare_verdict();
    void compare_refuses_data();
    void compare_refuses();
    void compare_unreadable();
};

void TestCompareTool::compare_verdict_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b"); // null: A named in both rows
    QTest::addColumn<bool>("identical");
    // 3 × 1024 × 1024 + 1 = 3,145,729 bytes: one byte past a whole number of mebibytes, so a
    // comparison that dropped a short last block would miss the changed byte.
    QByteArray content(3 * 1024 * 1024 + 1, 'q');
    QByteArray last_changed = content;
    // QByteArray shares its data until it is written to: this write gives last_changed its own
    // copy, and content keeps its final 'q'.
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
    // Two folders let both files bear the name x.txt, which the history entry then shows twice.
    fs::create_directory(bed_->dir / "one");
    fs::create_directory(bed_->dir / "two");
    write_file(bed_->dir / "one" / "x.txt", a);
    // isNull, not isEmpty: an empty but non-null b still gets a file of its own under "two".
    const fs::path file_b = b.isNull() ? bed_->dir / "one" / "x.txt" : bed_->dir / "two" / "x.txt";
    if (!b.isNull())
        write_file(file_b, b);
    // Queued in the order of the clicks below: the path for A first, then the one for B.
    bed_->dialogs.paths = {path_text(bed_->dir / "one" / "x.txt"), path_text(file_b)};
    test_support::click(tool, "choose_a");
    test_support::click(tool, "choose_b");
    test_support::click(tool, "compare");

    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(tool, "result")->text(),
                              identical ? QStringLiteral("FICHIERS IDENTIQUES")
                                        : QStringLiteral("FICHIERS DIFFÉRENTS"),
                              test_support::WORKER_WAIT);
    // Once the verdict is there, its colour and the empty status are checked without a further
    // wait: they may not lag behind it.
    QCOMPARE(child<QLabel>(tool, "result")->palette().color(QPalette::WindowText),
             identical ? theme::SUCCESS : theme::DANGER);
    QCOMPARE(child<QLabel>(tool, "status")->text(), QString());
    // The history has a wait of its own. The parentheses around the list keep the preprocessor
    // from splitting it at the commas inside its braces.
    QTRY_COMPARE_WITH_TIMEOUT(
        history(),
        (QList<QStringList>{{QStringLiteral("Comparaison"), QStringLiteral("x.txt / x.txt")}}),
        test_support::WORKER_WAIT);
    QCOMPARE(bed_->dialogs.count(dialogs::Kind::Error), 0);
}

void TestCompareTool::compare_refuses_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addRow("empty field") << QStringLiteral("file") << QString();
    QTest::addRow("missing file") << QStringLiteral("missing") << QStringLiteral("file");
    QTest::addRow("folder") << QStringLiteral("file") << QStringLiteral("folder");
#ifndef _WIN32
    // Opening a pipe without a writer blocks the reader, so the tool has to refuse it by its kind
    // instead of waiting for a read to fail.
    QTest::addRow("named pipe") << QStringLiteral("fifo") << QStringLiteral("file");
#endif
}

void TestCompareTool::compare_refuses()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    auto *tool = open<CompareTool>();
    write_file(bed_->dir / "file", "same");
    fs::create_directory(bed_->dir / "folder");
#ifndef _WIN32
    // Checked so that a pipe that could not be made fails here, instead of passing as one more
    // missing file.
    QCOMPARE(::mkfifo((bed_->dir / "fifo").c_str(), 0600), 0);
#endif
    // An empty name must stay an empty field: joined to the folder, it would give the path of the
    // folder itself, which is another row's case.
    auto field_text = [this](const QString &name) {
        return name.isEmpty() ? QString()
                              : path_text(bed_->dir / test_support::native_name(name.toUtf8()));
    };
    // A first comparison sets the verdict that a refused one must leave in place.
    child<QLineEdit>(tool, "a")->setText(field_text(QStringLiteral("file")));
    child<QLineEdit>(tool, "b")->setText(field_text(QStringLiteral("file")));
    test_support::click(tool, "compare");
    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(tool, "result")->text(),
                              QStringLiteral("FICHIERS IDENTIQUES"), test_support::WORKER_WAIT);
    // The first entry must be in before the refused click, or it could arrive late and blur the
    // final count of 1.
    QTRY_COMPARE_WITH_TIMEOUT(history().size(), 1, test_support::WORKER_WAIT);

    child<QLineEdit>(tool, "a")->setText(field_text(a));
    child<QLineEdit>(tool, "b")->setText(field_text(b));
    test_support::click(tool, "compare");
    // Read straight after the click: nothing here lets a worker's result be waited for.
    QCOMPARE(bed_->dialogs.texts(),
             QStringList{QStringLiteral("Sélectionne deux fichiers valides.")});
    QCOMPARE(bed_->dialogs.calls.front().kind, dialogs::Kind::Error);
    QCOMPARE(child<QLabel>(tool, "result")->text(), QStringLiteral("FICHIERS IDENTIQUES"));
    QCOMPARE(child<QLabel>(tool, "result")->palette().color(QPalette::WindowText), theme::SUCCESS);
    QCOMPARE(history().size(), 1);
}

void TestCompareTool::compare_unreadable()
{
    const auto unreadable = unreadable_file();
    // Without such a file, neither half of the test means anything, so the test is skipped, not
    // passed.
    if (!unreadable)
        QSKIP("no file that cannot be read on this system");
    auto *tool = open<CompareTool>();
    write_file(bed_->dir / "one", "1");
    // As long as the unreadable file, 0 bytes, so that sizes alone cannot settle the second
    // comparison.
    write_file(bed_->dir / "empty", "");

    // Sizes 0 and 1: different without reading either file.
    child<QLineEdit>(tool, "a")->setText(path_text(*unreadable));
    child<QLineEdit>(tool, "b")->setText(path_text(bed_->dir / "one"));
    test_support::click(tool, "compare");
    QTRY_COMPARE_WITH_TIMEOUT(child<QLabel>(tool, "result")->text(),
                              QStringLiteral("FICHIERS DIFFÉRENTS"), test_support::WORKER_WAIT);
    QTRY_COMPARE_WITH_TIMEOUT(
        history(),
        (QList<QStringList>{{QStringLiteral("Comparaison"),
                             path_text(unreadable->filename()) + QStringLiteral(" / one")}}),
        test_support::WORKER_WAIT);

    // Equal sizes: the read fails and the failure shows; the verdict about the files before
    // is gone.
    child<QLineEdit>(tool, "b")->setText(path_text(bed_->dir / "empty"));
    test_support::click(tool, "compare");
    QTRY_COMPARE_WITH_TIMEOUT(bed_->dialogs.calls.size(), std::size_t(1),
                              test_support::WORKER_WAIT);
    QCOMPARE(bed_->dialogs.calls.front().kind, dialogs::Kind::Error);
    QVERIFY(bed_->dialogs.texts().front().startsWith(QStringLiteral("Erreur : ")));
    QCOMPARE(child<QLabel>(tool, "result")->text(), QString());
    QCOMPARE(child<QLabel>(tool, "status")->text(), QString());
    QCOMPARE(tool->findChild<QPushButton *>(QStringLiteral("compare"))->text(),
             QStringLiteral("Comparer"));
    // With no worker left, no late history entry can follow, so the count below is final: the
    // first comparison only.
    QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
    QCOMPARE(history().size(), 1);
}

// Makes the main function that runs the private slots. The class is declared in a .cpp file, so
// its moc output has to be included after it.
QTEST_MAIN(TestCompareTool)
#include "test_compare_tool.moc"
