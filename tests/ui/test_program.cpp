#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The executable itself, copied into a fresh folder as a user would unpack it.
class TestProgram : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;
    QProcess program;

    QString path(const QString &name) const { return folder->filePath(name); }

    void start()
    {
        const QString copy = path(QStringLiteral("tavrendo"));
        QVERIFY(QFile::copy(QStringLiteral(TAVRENDO_EXE), copy));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(QDir::tempPath()); // not the program's folder
        program.start(copy, QStringList());
        QVERIFY(program.waitForStarted());
    }

private slots:
    void init() { folder = std::make_unique<QTemporaryDir>(); }

    void cleanup()
    {
        if (program.state() != QProcess::NotRunning) {
            program.kill();
            program.waitForFinished();
        }
    }

    void first_start_creates_the_data_folder_beside_the_executable()
    {
        start();
        if (QTest::currentTestFailed())
            return;
        const QString favorites = path(QStringLiteral("data/favoris.json"));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(favorites), 20000);
        QTRY_COMPARE(test_support::read_file(favorites.toStdString()), QByteArray("[]"));
        QVERIFY(!QFile::exists(path(QStringLiteral("data/historique.json"))));
        QCOMPARE(program.state(), QProcess::Running);
        QCOMPARE(program.readAllStandardOutput(), QByteArray());
    }

    void starts_when_the_data_folder_cannot_be_made()
    {
        test_support::write_file(path(QStringLiteral("data")).toStdString(), "a file in its place");
        start();
        if (QTest::currentTestFailed())
            return;
        QTest::qWait(1500); // nothing to wait for: the program must simply stay up
        QCOMPARE(program.state(), QProcess::Running);
        QCOMPARE(test_support::read_file(path(QStringLiteral("data")).toStdString()),
                 QByteArray("a file in its place"));
    }
};

QTEST_GUILESS_MAIN(TestProgram)
#include "test_program.moc"
