// The system sheet window: its lines on each system and the copy.
#include "platform/host.h"
#include "store/app_paths.h"
#include "store/history.h"
#include "test_support.h"
#include "tools/system/system_info.h"
#include "tools/system/system_info_tool.h"
#include "ui/worker.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QtTest>

#include <memory>
#include <optional>

using platform::Os;
using Outcome = platform::RunResult::Outcome;

using test_support::finished;
using test_support::history;
using test_support::texts_of;

namespace {

// The sheet's text area.
QPlainTextEdit *output_of(SystemInfoTool *tool)
{
    // The lookup goes by object name and yields null when no such child exists; callers
    // dereference the result at once, so renaming the widget breaks each test that reads the
    // sheet.
    return tool->findChild<QPlainTextEdit *>(QStringLiteral("output"));
}

} // namespace

// Opens the real window over a fake process runner: a test sets the runner's reply first, then
// reads back the recorded runs, history entries and dialogs from the shared test bed.
class TestSystemInfoTool : public test_support::WindowTest
{
    Q_OBJECT

public:
    TestSystemInfoTool() : WindowTest(test_support::WindowTestBed::Processes::Fake) {}

private slots:
    void sheet_elsewhere_has_seven_lines_and_runs_nothing();
    void sheet_on_windows_adds_the_memory();
    // QtTest pairs this slot with sheet_windows_memory by its _data suffix and runs that test once
    // per row, so the two names must change together.
    void sheet_windows_memory_data();
    void sheet_windows_memory();
    void copy_takes_the_edited_text();
};

void TestSystemInfoTool::sheet_elsewhere_has_seven_lines_and_runs_nothing()
{
    if (platform::current_os() == Os::Windows)
        QSKIP("the sheet of the other systems");
    auto *first = open<SystemInfoTool>();
    // The exact count also rules out a trailing newline, which would split into an extra empty
    // entry.
    const QStringList lines = output_of(first)->toPlainText().split(u'\n');
    QCOMPARE(lines.size(), 7);
    const auto facts = platform::host_facts();
    QCOMPARE(lines.at(0), QStringLiteral("Nom du PC : ") + facts.node);
    QCOMPARE(lines.at(1), QStringLiteral("Système : %1 %2").arg(facts.system, facts.release));
    QCOMPARE(lines.at(5), QStringLiteral("Qt : ") + QString::fromLatin1(qVersion()));
    QCOMPARE(lines.at(6), QStringLiteral("Dossier application : ") + bed_->data.dir.path());
    QVERIFY(bed_->fake->runs().empty());
    QCOMPARE(history(),
             (QList<QStringList>{{QStringLiteral("Système"), QStringLiteral("Consultation")}}));
    // A second opening must add its own history entry, even though it is identical to the first.
    open<SystemInfoTool>();
    QCOMPARE(history(),
             (QList<QStringList>{{QStringLiteral("Système"), QStringLiteral("Consultation")},
                                 {QStringLiteral("Système"), QStringLiteral("Consultation")}}));
}

void TestSystemInfoTool::sheet_on_windows_adds_the_memory()
{
    if (platform::current_os() != Os::Windows)
        QSKIP("the Windows sheet; its lines are composed on every system below");
    // The reply has to be in place before open, because opening the window is what starts the
    // command. The text copies wmic's layout: a header, a padded value, doubled carriage returns
    // and a blank line at the end.
    bed_->fake->respond = [](const platform::Arguments &) {
        return finished("TotalPhysicalMemory  \r\r\n17179869184  \r\r\n\r\r\n");
    };
    auto *tool = open<SystemInfoTool>();
    const QStringList lines = output_of(tool)->toPlainText().split(u'\n');
    QCOMPARE(lines.size(), 8);
    const auto facts = platform::host_facts();
    QCOMPARE(lines.at(0), QStringLiteral("Nom du PC : ") + facts.node);
    QCOMPARE(lines.at(1),
             QStringLiteral("Système : Windows ") + test_support::windows_release_name());
    QCOMPARE(lines.at(2), QStringLiteral("Version : ") + QSysInfo::kernelVersion());
    QCOMPARE(lines.at(3),
             QStringLiteral("Architecture : ") + qEnvironmentVariable("PROCESSOR_ARCHITECTURE"));
    QCOMPARE(lines.at(5), QStringLiteral("Qt : ") + QString::fromLatin1(qVersion()));
    QCOMPARE(lines.at(6), QStringLiteral("Dossier application : ") + test_support::path_text(ROOT));
    QCOMPARE(lines.at(7), QStringLiteral("Mémoire RAM : 16.0 Go"));
    QCOMPARE(bed_->fake->runs().size(), 1u);
    QCOMPARE(texts_of(bed_->fake->runs().front()),
             (QStringList{QStringLiteral("C:\\Windows\\System32\\wbem\\WMIC.exe"),
                          QStringLiteral("computersystem"), QStringLiteral("get"),
                          QStringLiteral("totalphysicalmemory")}));
    QCOMPARE(history(),
             (QList<QStringList>{{QStringLiteral("Système"), QStringLiteral("Consultation")}}));
}

void TestSystemInfoTool::sheet_windows_memory_data()
{
    QTest::addColumn<platform::RunResult>("run");
    QTest::addColumn<QString>("memory"); // the eighth line, empty when there is none
    // The system's own total, where wmic gives no number; none in the rows that need none.
    QTest::addColumn<std::optional<std::uint64_t>>("physical");
    // 8589934592 bytes is 8 × 1024³. It differs from the totals in the wmic replies, so the
    // expected line shows which source was used.
    const std::optional<std::uint64_t> none, eight(8589934592u);
    // 17179869184 / 1024³ = 16.0. The system's total of 8 is on offer too, and wmic's number must
    // win.
    QTest::addRow("16 GiB") << finished("TotalPhysicalMemory  \r\r\n17179869184  \r\r\n\r\r\n")
                            << "Mémoire RAM : 16.0 Go" << eight;
    // 1342177280 / 1024³ is exactly 1.25, a tie at one decimal. The expected 1.2 pins rounding to
    // the even digit; rounding half up would give 1.3.
    QTest::addRow("tie") << finished("TotalPhysicalMemory\r\n1342177280\r\n")
                         << "Mémoire RAM : 1.2 Go" << eight;
    QTest::addRow("no number") << finished("", "Erreur : accès refusé.\r\n") << "" << none;
    QTest::addRow("no number, the system's total")
        << finished("", "Erreur : accès refusé.\r\n") << "Mémoire RAM : 8.0 Go" << eight;
    platform::RunResult missing;
    missing.outcome = Outcome::FailedToStart;
    missing.error = QStringLiteral("introuvable");
    QTest::addRow("not startable") << missing << "" << none;
    QTest::addRow("not startable, the system's total")
        << missing << "Mémoire RAM : 8.0 Go" << eight;
    // The output holds a readable 16 GiB, yet no memory line is expected: a run that timed out
    // must not have its output used.
    platform::RunResult stopped = finished("TotalPhysicalMemory\r\n17179869184\r\n");
    stopped.outcome = Outcome::TimedOut;
    QTest::addRow("stopped at the limit") << stopped << "" << none;
}

void TestSystemInfoTool::sheet_windows_memory()
{
    QFETCH(platform::RunResult, run);
    QFETCH(QString, memory);
    QFETCH(std::optional<std::uint64_t>, physical);
    bed_->fake->respond = [run](const platform::Arguments &) { return run; };
    // Fixed facts keep the rows independent of the host. Windows 11 still reports major version
    // 10, so its name has to come from the build number, here 22631.
    const auto facts = platform::windows_facts(QStringLiteral("BUREAU-7"), {10, 0, 22631, false},
                                               QStringLiteral("AMD64"), QString());
    // Calling compose directly with Os::Windows lets the Windows sheet be checked on any host,
    // without opening a window.
    const QStringList lines =
        system_info::compose(Os::Windows, facts, "C:\\Outils\\Tavrendo", physical).split(u'\n');
    QCOMPARE(lines.mid(0, 2), (QStringList{QStringLiteral("Nom du PC : BUREAU-7"),
                                           QStringLiteral("Système : Windows 11")}));
    QCOMPARE(lines.at(4), QStringLiteral("Processeur : Non communiqué"));
    QCOMPARE(lines.size(), memory.isEmpty() ? 7 : 8);
    if (!memory.isEmpty())
        QCOMPARE(lines.last(), memory);
    // One run is expected in every row, so a failed command is not retried. QCOMPARE leaves the
    // test on a mismatch, which also guards the front() calls below.
    QCOMPARE(bed_->fake->runs().size(), 1u);
    QCOMPARE(texts_of(bed_->fake->runs().front()),
             (QStringList{QStringLiteral("C:\\Windows\\System32\\wbem\\WMIC.exe"),
                          QStringLiteral("computersystem"), QStringLiteral("get"),
                          QStringLiteral("totalphysicalmemory")}));
    QCOMPARE(bed_->fake->limits().front(), std::chrono::milliseconds(5000));
}

void TestSystemInfoTool::copy_takes_the_edited_text()
{
    auto *tool = open<SystemInfoTool>();
    // The starting lines are read from the window, so the test holds whatever number of lines the
    // host's sheet has.
    const QStringList lines = output_of(tool)->toPlainText().split(u'\n');
    // The user removes the second line with the keyboard and types at the end.
    output_of(tool)->setFocus();
    // Block numbers start at 0, so 1 is the second line, with the cursor at its start. Shift+Down
    // then selects up to the start of the third line, newline included, and Delete leaves no empty
    // line behind. This needs the second line not to wrap, since Down moves by displayed line.
    QTextCursor cursor(output_of(tool)->document()->findBlockByNumber(1));
    output_of(tool)->setTextCursor(cursor);
    QTest::keyClick(output_of(tool), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(output_of(tool), Qt::Key_Delete);
    QTest::keyClick(output_of(tool), Qt::Key_End, Qt::ControlModifier);
    // QTextDocument::toPlainText turns no-break spaces into ordinary ones, so this character shows
    // whether the copy keeps the text exactly as typed.
    QTest::keyClicks(output_of(tool), QStringLiteral("\u00a0!"));

    // Known old content ensures that the comparison below can't pass on something left in the
    // clipboard earlier.
    QGuiApplication::clipboard()->setText(QStringLiteral("ancien"));
    QTest::mouseClick(tool->findChild<QPushButton *>(QStringLiteral("copy")), Qt::LeftButton);
    QStringList expected = lines;
    expected.removeAt(1);
    QCOMPARE(QGuiApplication::clipboard()->text(),
             expected.join(u'\n') + QStringLiteral("\u00a0!"));
    QCOMPARE(bed_->dialogs.texts(), QStringList{QStringLiteral("Informations copiées.")});
    QCOMPARE(bed_->dialogs.calls.front().kind, dialogs::Kind::Information);
    // The single entry comes from opening the window; copying must add none.
    QCOMPARE(history().size(), 1);
}

// The moc include after this line is needed because the Q_OBJECT class is defined in a source
// file, not a header.
QTEST_MAIN(TestSystemInfoTool)
#include "test_system_info_tool.moc"
