// Text the user typed or chose (even "%1", "%L1", "%%") reaches every output as it is.
#include "test_support.h"

#include "store/history.h"
#include "tools/files/compare/compare_tool.h"
#include "tools/files/compare/folder_compare_tool.h"
#include "tools/files/rename/rename_tool.h"
#include "tools/security/fingerprint/hash_tool.h"
#include "tools/system/network_tool.h"
#include "ui/worker.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <filesystem>

namespace fs = std::filesystem;
using test_support::child;

namespace {

// Reverses the toStdString() calls that build the paths below: the bytes are read back as UTF-8,
// and no formatting step touches a percent sign.
QString text_of(const fs::path &path)
{
    return QString::fromStdString(path.string());
}

} // namespace

// Each test drives one or two tools through their widgets, then compares the visible result and
// the entire history list, so an extra or missing entry fails as surely as altered text.
class TestUserText : public test_support::WindowTest
{
    Q_OBJECT

    // Every test takes its text from the same table.
    static void texts()
    {
        // The column name and type must match QFETCH(QString, typed) in each test. The rows target
        // chained arg() calls: "%1 / %2" given "%1A" becomes "%1A / %2", and a second arg("%1B")
        // then fills the wrong marker, giving "%1BA / %2".
        QTest::addColumn<QString>("typed");
        // newRow: addRow would read the names as printf formats.
        QTest::newRow("%1") << QStringLiteral("%1");
        QTest::newRow("Budget%2") << QStringLiteral("Budget%2");
        // %L1 is the locale-aware spelling of marker 1, so arg() would replace it too; the letters
        // around it show whether only the middle changed.
        QTest::newRow("%L1") << QStringLiteral("x%L1y");
        // A printf-style pass would shrink the pair to a single percent sign.
        QTest::newRow("%%") << QStringLiteral("100%%");
        QTest::newRow("all at once") << QStringLiteral("%3 %2%1 %L2 %%1");
    }

private slots:
    // Qt Test pairs a slot with its _data twin by name and runs the test once per row, so the two
    // must be renamed together.
    void folder_names_data() { texts(); }
    void folder_names()
    {
        QFETCH(QString, typed);
        const fs::path a = bed_->dir / (typed + QStringLiteral("A")).toStdString();
        const fs::path b = bed_->dir / (typed + QStringLiteral("B")).toStdString();
        fs::create_directory(a);
        fs::create_directory(b);
        // Same name and same size but different content, so the pair must count as one difference
        // and no identical file.
        test_support::write_file(a / "x.txt", "1");
        test_support::write_file(b / "x.txt", "2");
        auto *tool = open<FolderCompareTool>();
        child<QLineEdit>(tool, "folder_a")->setText(text_of(a));
        child<QLineEdit>(tool, "folder_b")->setText(text_of(b));
        test_support::click(tool, "compare");
        // The button label marks the end of the run; status and history are read once afterwards,
        // without retry.
        QTRY_COMPARE_WITH_TIMEOUT(child<QPushButton>(tool, "compare")->text(),
                                  QStringLiteral("Comparer"), test_support::WORKER_WAIT);
        QCOMPARE(tool->findChild<QLabel *>(QStringLiteral("status"))->text(),
                 QStringLiteral("0 identique(s) — 1 différence(s)"));
        QCOMPARE(test_support::history(),
                 (QList<QStringList>{{QStringLiteral("Comparaison de dossiers"),
                                      typed + QStringLiteral("A / ") + typed +
                                          QStringLiteral("B : 1 différence(s)")}}));
    }

    void file_names_data() { texts(); }
    void file_names()
    {
        QFETCH(QString, typed);
        const QString name = typed + QStringLiteral(".txt");
        const fs::path file = bed_->dir / name.toStdString();
        test_support::write_file(file, "same");

        auto *hash = open<HashTool>();
        child<QLineEdit>(hash, "path")->setText(text_of(file));
        test_support::click(hash, "calculate");
        // The size is the four bytes of "same". Only the start of the output is compared, leaving
        // whatever follows the size unchecked.
        QTRY_VERIFY_WITH_TIMEOUT(child<QPlainTextEdit>(hash, "output")
                                     ->toPlainText()
                                     .startsWith(QStringLiteral("Fichier : ") + name +
                                                 QStringLiteral("\nTaille : 4 octets")),
                                 test_support::WORKER_WAIT);
        // The hash entry must be recorded before the comparison starts, because the list checked
        // below has the newest entry first.
        QTRY_COMPARE_WITH_TIMEOUT(test_support::history().size(), 1, test_support::WORKER_WAIT);

        auto *compare = open<CompareTool>();
        // The same file on both sides puts the typed text twice into one history line, such as
        // "%1.txt / %1.txt".
        child<QLineEdit>(compare, "a")->setText(text_of(file));
        child<QLineEdit>(compare, "b")->setText(text_of(file));
        test_support::click(compare, "compare");
        QTRY_COMPARE_WITH_TIMEOUT(test_support::history(),
                                  (QList<QStringList>{{QStringLiteral("Comparaison"),
                                                       name + QStringLiteral(" / ") + name},
                                                      {QStringLiteral("Empreinte"), name}}),
                                  test_support::WORKER_WAIT);
        QVERIFY(bed_->dialogs.calls.empty());
    }

    void rename_prefix_and_folder_data() { texts(); }
    void rename_prefix_and_folder()
    {
        QFETCH(QString, typed);
        const fs::path folder = bed_->dir / typed.toStdString();
        fs::create_directory(folder);
        test_support::write_file(folder / "a.txt", "a");
        auto *tool = open<RenameTool>();
        child<QLineEdit>(tool, "folder")->setText(text_of(folder));
        child<QLineEdit>(tool, "prefix")->setText(typed);
        test_support::click(tool, "rename");
        // Read straight after the click with no waiting, so the question, the rename and the
        // closing message must all be done by the time click() returns.
        QCOMPARE(bed_->dialogs.texts(), (QStringList{QStringLiteral("Renommer 1 fichiers ?"),
                                                     QStringLiteral("Renommage terminé.")}));
        // The counter directly follows the prefix: "%1" gives "%1001.txt", in which arg() would
        // see the two-digit marker %10.
        QVERIFY(fs::is_regular_file(folder / (typed + QStringLiteral("001.txt")).toStdString()));
        QCOMPARE(test_support::history(),
                 (QList<QStringList>{
                     {QStringLiteral("Renommage"), QStringLiteral("1 fichiers dans ") + typed}}));
    }

    void ping_host_data() { texts(); }
    void ping_host()
    {
        QFETCH(QString, typed);
        test_support::FakeProcesses fake;
        // Echoes the last argument, so the host must come last on the command line and survive
        // both the trip into the process and the trip back to the output box.
        fake.respond = [](const platform::Arguments &arguments) {
            platform::RunResult run;
            run.exit_code = 0;
            run.out = "PING " + test_support::texts_of(arguments).back().toUtf8() + " ok\n";
            return run;
        };
        auto *tool = open<NetworkTool>();
        child<QLineEdit>(tool, "host")->setText(typed);
        QTest::mouseClick(child<QPushButton>(tool, "test"), Qt::LeftButton);
        QTRY_COMPARE_WITH_TIMEOUT(child<QPlainTextEdit>(tool, "output")->toPlainText(),
                                  QStringLiteral("PING ") + typed + QStringLiteral(" ok\n"),
                                  test_support::WORKER_WAIT);
        QTRY_COMPARE_WITH_TIMEOUT(test_support::history(),
                                  (QList<QStringList>{{QStringLiteral("Ping"), typed}}),
                                  test_support::WORKER_WAIT);
        // The fake is local to this test, so no worker may still be running when it goes out of
        // scope.
        QTRY_COMPARE_WITH_TIMEOUT(worker::live_workers(), 0, test_support::WORKER_WAIT);
    }
};

// Supplies main() with an application object for the widgets. The moc include after it is needed
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestUserText)
#include "test_user_text.moc"
