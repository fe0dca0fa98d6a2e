// The maintenance commands: their command lines and texts.
#include "fixtures.h"
#include "tools/system/maintenance.h"

#include <QtTest>

using test_support::texts_of;

// Checks the texts and command lines of the maintenance commands by comparing strings and argument
// lists. For entries 0 to 3 of maintenance::commands(), the data slot gives the title, the line
// shown to the user and the form handed to the elevated console; the test slot builds the expected
// PowerShell call around that last one. FOLDERS supplies the folders for the full paths, so the
// expected texts are the same on every machine.
const platform::SystemFolders FOLDERS = test_support::other_user_folders();

class TestMaintenance : public QObject
{
    Q_OBJECT

private slots:
#ifdef _WIN32
#else
#endif

    void maintenance_command_lines_data();
    void maintenance_command_lines();
    void maintenance_quotes_arguments_with_spaces();
    void maintenance_texts();
};

#ifdef _WIN32
#else
#endif

void TestMaintenance::maintenance_command_lines_data()
{
    // An index into maintenance::commands(), so the rows also fix the order of the first four
    // commands.
    QTest::addColumn<int>("row");
    // Plain literals can fill QString columns because Qt Test has an overload for const char *,
    // which reads them as UTF-8.
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("started"); // what the elevated console is given after /k
    // The line shown keeps the short name, while the one started has the full path, so PATH has no
    // say in which program runs.
    QTest::addRow("sfc") << 0 << "Vérifier Windows (SFC)"
                         << "sfc /scannow"
                         << "C:\\Windows\\System32\\sfc.exe /scannow";
    QTest::addRow("dism")
        << 1 << "Réparer l'image Windows (DISM)"
        << "DISM /Online /Cleanup-Image /RestoreHealth"
        << "C:\\Windows\\System32\\Dism.exe /Online /Cleanup-Image /RestoreHealth";
    QTest::addRow("chkdsk") << 2 << "Vérifier le disque C:"
                            << "chkdsk C: /scan"
                            << "C:\\Windows\\System32\\chkdsk.exe C: /scan";
    // The user's own folder: quoted for its space, its single quote doubled for PowerShell.
    QTest::addRow("winget")
        << 3 << "Mettre à jour les applications (Winget)"
        << "winget upgrade --all"
        << "\"C:\\Users\\Jean O''Neil\\AppData\\Local\\Microsoft\\WindowsApps\\winget.exe\" "
           "upgrade --all";
}

void TestMaintenance::maintenance_command_lines()
{
    QFETCH(int, row);
    QFETCH(QString, title);
    QFETCH(QString, line);
    QFETCH(QString, started);
    const auto &command = maintenance::commands().at(row);
    QCOMPARE(command.title, title);
    QCOMPARE(maintenance::command_line(command.arguments), line);
    // The whole console command is one single-quoted PowerShell string, from '/k to the quote
    // added after started; a single quote inside it would end it early unless doubled. RunAs asks
    // for elevation, and /k keeps the console open once the command ends, so its output can be
    // read.
    const QStringList expected{
        QStringLiteral("C:\\Windows\\System32\\WindowsPowerShell\\v1.0\\powershell.exe"),
        QStringLiteral("-NoProfile"), QStringLiteral("-Command"),
        QStringLiteral("Start-Process 'C:\\Windows\\System32\\cmd.exe' -Verb RunAs -ArgumentList "
                       "'/k ") +
            started + QStringLiteral("'")};
    QCOMPARE(maintenance::powershell_arguments(command.arguments, FOLDERS), expected);
    QCOMPARE(texts_of(maintenance::launch_arguments(command.arguments, FOLDERS)), expected);
}

void TestMaintenance::maintenance_quotes_arguments_with_spaces()
{
    QCOMPARE(
        maintenance::command_line({QStringLiteral("robocopy"), QStringLiteral("C:\\Mes documents"),
                                   QStringLiteral("D:\\")}),
        QStringLiteral("robocopy \"C:\\Mes documents\" D:\\"));
}

void TestMaintenance::maintenance_texts()
{
    QCOMPARE(maintenance::question_text(maintenance::commands().at(2).title),
             QStringLiteral("Lancer : Vérifier le disque C: ?\n\nUne fenêtre administrateur peut "
                            "s'ouvrir."));
    // Entry 3 is the script itself, after the program, -NoProfile and -Command.
    QCOMPARE(
        maintenance::powershell_arguments(maintenance::commands().at(1).arguments, FOLDERS).at(3),
        QStringLiteral(
            "Start-Process 'C:\\Windows\\System32\\cmd.exe' -Verb RunAs -ArgumentList "
            "'/k C:\\Windows\\System32\\Dism.exe /Online /Cleanup-Image /RestoreHealth'"));
    QCOMPARE(maintenance::commands().at(1).description,
             QStringLiteral("Répare l'image utilisée par Windows."));
    QCOMPARE(maintenance::start_failure_text(QStringLiteral("introuvable")),
             QStringLiteral("Impossible de lancer la commande :\nintrouvable"));
}

QTEST_GUILESS_MAIN(TestMaintenance)
#include "test_maintenance.moc"
