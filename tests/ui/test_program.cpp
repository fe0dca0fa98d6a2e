#include "test_support.h"

#include "common/crypto_library.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

// The executable itself, copied into a fresh folder as a user would unpack it.
class TestProgram : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> folder;
    QProcess program;

    QString path(const QString &name) const { return folder->filePath(name); }

    // With `painted`, the window system used saves each painting of a window as an image in
    // the working folder `painted` names: a sign, seen from outside, that the window is up.
    void start(const QString &painted = QString())
    {
        const QString copy = path(QStringLiteral("tavrendo"));
        QVERIFY(QFile::copy(QStringLiteral(TAVRENDO_EXE), copy));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        if (painted.isEmpty()) {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
            program.setWorkingDirectory(QDir::tempPath()); // not the program's folder
        } else {
            environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("minimal"));
            environment.insert(QStringLiteral("QT_DEBUG_BACKINGSTORE"), QStringLiteral("1"));
            QVERIFY(QDir().mkpath(painted));
            program.setWorkingDirectory(painted);
        }
        program.setProcessEnvironment(environment);
        program.start(copy, QStringList());
        QVERIFY(program.waitForStarted());
    }

    // The program started with its start's timeline on, its standard error read into `trace`
    // until every one of `marks` has come.
    void start_traced(const QByteArrayList &marks, QByteArray &trace)
    {
        qputenv("TAVRENDO_START_TRACE", "1");
        start();
        qunsetenv("TAVRENDO_START_TRACE");
        if (QTest::currentTestFailed())
            return;
        const auto read = [&] {
            trace += program.readAllStandardError();
            return std::all_of(marks.begin(), marks.end(),
                               [&](const QByteArray &mark) { return trace.contains(mark); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(read(), 20000);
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
        QTRY_COMPARE_WITH_TIMEOUT(test_support::read_file(favorites.toStdString()),
                                  QByteArray("[]"), test_support::WORKER_WAIT);
        QVERIFY(!QFile::exists(path(QStringLiteral("data/historique.json"))));
        QCOMPARE(program.state(), QProcess::Running);
        QCOMPARE(program.readAllStandardOutput(), QByteArray());
    }

    void starts_when_the_data_folder_cannot_be_made()
    {
        test_support::write_file(path(QStringLiteral("data")).toStdString(), "a file in its place");
        const QString painted = path(QStringLiteral("ailleurs"));
        start(painted);
        if (QTest::currentTestFailed())
            return;
        // Its window painted, the program has run its start-up to the end; it is still up.
        QTRY_VERIFY_WITH_TIMEOUT(!QDir(painted).isEmpty(QDir::Files) ||
                                     program.state() == QProcess::NotRunning,
                                 test_support::WORKER_WAIT);
        QCOMPARE(program.state(), QProcess::Running);
        QVERIFY2(!QDir(painted).isEmpty(QDir::Files), "no window painted");
        QCOMPARE(test_support::read_file(path(QStringLiteral("data")).toStdString()),
                 QByteArray("a file in its place"));
    }

    // What the launcher does not need to show itself (Qt's own texts in French, the window
    // icon) waits for its first paint, and then comes: the start's timeline shows the order.
    void deferred_start_work_follows_the_first_paint()
    {
        QByteArray trace;
        start_traced({"première peinture", "traductions et icône"}, trace);
        if (QTest::currentTestFailed())
            return;
        QVERIFY2(trace.indexOf("première peinture") < trace.indexOf("traductions et icône"),
                 trace.constData());
    }

#ifdef Q_OS_LINUX
    // The launcher shows itself, and does what waits for its first paint, without the digests'
    // library: only a digest or a random draw brings it into memory.
    void start_leaves_the_crypto_library_out()
    {
        QByteArray trace;
        start_traced({"traductions et icône"}, trace);
        if (QTest::currentTestFailed())
            return;
        QFile maps(QStringLiteral("/proc/%1/maps").arg(program.processId()));
        QVERIFY(maps.open(QIODevice::ReadOnly));
        const QByteArray mapped = maps.readAll();
        QVERIFY(mapped.contains("libQt6Widgets")); // the listing is the program's
        QVERIFY2(!mapped.contains(QByteArray::fromStdString(crypto::library_file())),
                 crypto::library_file().c_str());
    }
#endif
};

QTEST_GUILESS_MAIN(TestProgram)
#include "test_program.moc"
