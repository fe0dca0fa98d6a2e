// The maintenance window: it informs, asks, then launches.
#include "store/history.h"
#include "test_support.h"
#include "tools/system/maintenance.h"
#include "tools/system/maintenance_tool.h"
#include "ui/worker.h"

#include <QLabel>
#include <QPushButton>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <optional>

using platform::Os;

using test_support::history;
using test_support::texts_of;

// Drives the maintenance window through its launch buttons, with processes faked and dialogs
// scripted, and reads the outcome in three places: the dialogs shown, the commands detached and
// the history. The system is handed in through Outside, so the Windows path and the one for other
// systems can both be tested on any machine. The bed's answers and start failure steer a click, so
// they must be set before it.
class TestMaintenanceTool : public test_support::WindowTest
{
    Q_OBJECT

public:
    TestMaintenanceTool() : WindowTest(test_support::WindowTestBed::Processes::Fake) {}

private slots:
    void maintenance_only_informs_off_windows();
    void maintenance_asks_before_launching();
    void maintenance_launches_powershell();
    void maintenance_reports_a_start_failure();
};

void TestMaintenanceTool::maintenance_only_informs_off_windows()
{
    auto *tool = open<MaintenanceTool>(MaintenanceTool::Outside{.os = Os::Other});
    const auto labels = tool->findChildren<QLabel *>();
    // Rows count from 1 in the button names and from 0 in commands(): launch1 belongs to
    // commands().at(0), launch4 to at(3).
    for (int row = 1; row <= 4; ++row) {
        const auto &command = maintenance::commands().at(row - 1);
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [&](QLabel *label) { return label->text() == command.title; }));
        QVERIFY(std::any_of(labels.begin(), labels.end(),
                            [&](QLabel *label) { return label->text() == command.description; }));
        auto *start = tool->findChild<QPushButton *>(QStringLiteral("launch%1").arg(row));
        QVERIFY(start);
        QCOMPARE(start->text(), QStringLiteral("Lancer"));
        QTest::mouseClick(start, Qt::LeftButton);
    }
    // One message per click, so four clicks leave the same text four times, and nothing is
    // detached or recorded.
    QCOMPARE(bed_->dialogs.texts(),
             QStringList(4, QStringLiteral("Cet outil est disponible uniquement sous Windows.")));
    QCOMPARE(bed_->dialogs.count(dialogs::Kind::Information), 4);
    QVERIFY(bed_->fake->detached().empty());
    QVERIFY(history().isEmpty());
}

void TestMaintenanceTool::maintenance_asks_before_launching()
{
    auto *tool = open<MaintenanceTool>(MaintenanceTool::Outside{.os = Os::Windows});
    // Refuses the coming question. The tests that leave the answers unset expect the launch to go
    // ahead.
    bed_->dialogs.answers = {false};
    QTest::mouseClick(tool->findChild<QPushButton *>(QStringLiteral("launch3")), Qt::LeftButton);
    QCOMPARE(bed_->dialogs.texts(),
             QStringList{QStringLiteral("Lancer : Vérifier le disque C: ?\n\n"
                                        "Une fenêtre administrateur peut s'ouvrir.")});
    QCOMPARE(bed_->dialogs.calls.front().kind, dialogs::Kind::Question);
    QVERIFY(bed_->fake->detached().empty());
    QVERIFY(history().isEmpty());
}

void TestMaintenanceTool::maintenance_launches_powershell()
{
    auto *tool = open<MaintenanceTool>(MaintenanceTool::Outside{.os = Os::Windows});
    auto *dism = tool->findChild<QPushButton *>(QStringLiteral("launch2"));
    // The second click must ask and launch again: the button stays usable, and a repeated launch
    // is neither merged nor skipped.
    QTest::mouseClick(dism, Qt::LeftButton);
    QTest::mouseClick(dism, Qt::LeftButton);
    QCOMPARE(bed_->dialogs.count(dialogs::Kind::Question), 2);
    // The program comes first, then its arguments. The whole Start-Process text is a single
    // argument after -Command; RunAs requests elevation, and /k keeps the console open once the
    // command has ended, so its result can be read.
    const QStringList expected{
        QStringLiteral("C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe"),
        QStringLiteral("-NoProfile"), QStringLiteral("-Command"),
        QStringLiteral(
            "Start-Process 'C:\\Windows\\System32\\cmd.exe' -Verb RunAs -ArgumentList "
            "'/k C:\\Windows\\System32\\Dism.exe /Online /Cleanup-Image /RestoreHealth'")};
    QCOMPARE(bed_->fake->detached().size(), 2u);
    QCOMPARE(texts_of(bed_->fake->detached().at(0)), expected);
    QCOMPARE(texts_of(bed_->fake->detached().at(1)), expected);
    // The launch must be detached: a waited run would show up here instead.
    QVERIFY(bed_->fake->runs().empty());
    QCOMPARE(history(), (QList<QStringList>{{QStringLiteral("Maintenance"),
                                             QStringLiteral("Réparer l'image Windows (DISM)")},
                                            {QStringLiteral("Maintenance"),
                                             QStringLiteral("Réparer l'image Windows (DISM)")}}));
}

void TestMaintenanceTool::maintenance_reports_a_start_failure()
{
    // Must be set before the click, since the fake reads it when the launch is tried.
    bed_->fake->start_failure = QStringLiteral("Le fichier spécifié est introuvable.");
    auto *tool = open<MaintenanceTool>(MaintenanceTool::Outside{.os = Os::Windows});
    QTest::mouseClick(tool->findChild<QPushButton *>(QStringLiteral("launch1")), Qt::LeftButton);
    // The question comes first, at index 0, and the error follows it at index 1.
    QCOMPARE(bed_->dialogs.texts().size(), 2);
    QCOMPARE(bed_->dialogs.calls.at(1).kind, dialogs::Kind::Error);
    QCOMPARE(
        bed_->dialogs.texts().at(1),
        QStringLiteral("Impossible de lancer la commande :\nLe fichier spécifié est introuvable."));
    // The failed attempt is still listed by the fake. Index 3 is the script: 0 is the program, 1
    // is -NoProfile and 2 is -Command.
    QCOMPARE(texts_of(bed_->fake->detached().front()).at(3),
             QStringLiteral("Start-Process 'C:\\Windows\\System32\\cmd.exe' -Verb RunAs "
                            "-ArgumentList '/k C:\\Windows\\System32\\sfc.exe /scannow'"));
    // An entry stands for a command that started, so a failed start leaves none.
    QVERIFY(history().isEmpty());
}

// Supplies main(). As the Q_OBJECT class lives in a .cpp file, moc's output has to be included
// after it, or the link fails.
QTEST_MAIN(TestMaintenanceTool)
#include "test_maintenance_tool.moc"
