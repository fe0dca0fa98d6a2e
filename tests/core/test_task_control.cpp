// The task control's texts: the progress line a long work shows, and its sizes.
#include "common/task_control.h"

#include <QTest>

#include <cstdint>

Q_DECLARE_METATYPE(task::Snapshot)

namespace {

constexpr std::uint64_t MIB = 1024 * 1024;
constexpr std::uint64_t GIB = 1024 * MIB;

} // namespace

class TestTaskControl : public QObject
{
    Q_OBJECT

private slots:
    void progress_text_data()
    {
        QTest::addColumn<task::Snapshot>("snapshot");
        QTest::addColumn<QString>("text");
        const QString lead = QStringLiteral("Analyse en cours…");
        QTest::addRow("nothing counted yet") << task::Snapshot{} << lead;
        QTest::addRow("files examined")
            << task::Snapshot{120, 0, {}} << lead + QStringLiteral(" 120 fichier(s) examiné(s)");
        QTest::addRow("bytes of a known total")
            << task::Snapshot{0, 1288490189, 4 * GIB}
            << lead + QStringLiteral(" 1.2 Go sur 4.0 Go (30 %)");
        QTest::addRow("each figure in its own unit")
            << task::Snapshot{7, 1536, 3 * MIB}
            << lead + QStringLiteral(" 1.5 Ko sur 3.0 Mo (0 %)");
        QTest::addRow("bytes below a kibibyte")
            << task::Snapshot{0, 999, 1000} << lead + QStringLiteral(" 999 o sur 1000 o (99 %)");
        QTest::addRow("all read") << task::Snapshot{0, 5 * MIB, 5 * MIB}
                                  << lead + QStringLiteral(" 5.0 Mo sur 5.0 Mo (100 %)");
        QTest::addRow("grown past its total")
            << task::Snapshot{0, 6 * MIB, 5 * MIB}
            << lead + QStringLiteral(" 6.0 Mo sur 5.0 Mo (100 %)");
        QTest::addRow("nothing to read: the files stay")
            << task::Snapshot{9, 0, 0} << lead + QStringLiteral(" 9 fichier(s) examiné(s)");
    }

    void progress_text()
    {
        QFETCH(task::Snapshot, snapshot);
        QFETCH(QString, text);
        QCOMPARE(task::progress_text(QStringLiteral("Analyse en cours…"), snapshot), text);
    }
};

QTEST_GUILESS_MAIN(TestTaskControl)
#include "test_task_control.moc"
