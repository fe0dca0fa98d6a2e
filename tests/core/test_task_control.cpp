// The task control's texts: the progress line a long work shows, and its sizes.
#include "common/task_control.h"

#include <QTest>

#include <cstdint>

// QTest columns carry their values as metatypes; the macro has to stand at global scope.
Q_DECLARE_METATYPE(task::Snapshot)

namespace {

// GIB multiplies the 64-bit MIB, so products such as 4 * GIB do not overflow an int.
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
        // 30 % of 4 GiB is 1288490188.8 bytes, so this is the first whole count that reaches 30
        // once the fraction is dropped; one byte less would give 29.
        QTest::addRow("bytes of a known total")
            << task::Snapshot{0, 1288490189, 4 * GIB}
            << lead + QStringLiteral(" 1.2 Go sur 4.0 Go (30 %)");
        QTest::addRow("each figure in its own unit")
            << task::Snapshot{7, 1536, 3 * MIB}
            << lead + QStringLiteral(" 1.5 Ko sur 3.0 Mo (0 %)");
        // 99.9 % shows as 99: the percentage is cut, not rounded, so 100 is not announced early.
        QTest::addRow("bytes below a kibibyte")
            << task::Snapshot{0, 999, 1000} << lead + QStringLiteral(" 999 o sur 1000 o (99 %)");
        QTest::addRow("all read") << task::Snapshot{0, 5 * MIB, 5 * MIB}
                                  << lead + QStringLiteral(" 5.0 Mo sur 5.0 Mo (100 %)");
        // 6 of 5 MiB would be 120 %; the percentage stops at 100 while both sizes stay as counted.
        QTest::addRow("grown past its total")
            << task::Snapshot{0, 6 * MIB, 5 * MIB}
            << lead + QStringLiteral(" 6.0 Mo sur 5.0 Mo (100 %)");
        // A total of zero gives no percentage, which would need a division by zero; the line falls
        // back on the file count.
        QTest::addRow("nothing to read: the files stay")
            << task::Snapshot{9, 0, 0} << lead + QStringLiteral(" 9 fichier(s) examiné(s)");
    }

    void progress_text()
    {
        QFETCH(task::Snapshot, snapshot);
        QFETCH(QString, text);
        QCOMPARE(task::progress_text(QStringLiteral("Analyse en cours…"), snapshot), text);
    }

    // The boundaries of each unit: a unit holds up to 1023.99…, shown "1024.0" once rounded.
    void size_text_data()
    {
        // Values streamed into a row must have the column's exact type, and std::uint64_t may be
        // unsigned long, hence the qulonglong casts.
        QTest::addColumn<qulonglong>("bytes");
        QTest::addColumn<QString>("text");
        QTest::addRow("zero") << 0ull << QStringLiteral("0 o");
        QTest::addRow("1,023 bytes") << 1023ull << QStringLiteral("1023 o");
        QTest::addRow("1,024 bytes") << 1024ull << QStringLiteral("1.0 Ko");
        QTest::addRow("1,048,560 bytes") << 1048560ull << QStringLiteral("1024.0 Ko");
        QTest::addRow("one byte short of a mebibyte")
            << qulonglong(MIB - 1) << QStringLiteral("1024.0 Ko");
        QTest::addRow("1,048,576 bytes") << qulonglong(MIB) << QStringLiteral("1.0 Mo");
        QTest::addRow("150 Mo") << qulonglong(150 * MIB) << QStringLiteral("150.0 Mo");
        // The cast cuts 13314398617.6 to a whole byte, a hair under 12.4 GiB; rounding to one
        // decimal brings back 12.4 where cutting would show 12.3.
        QTest::addRow("12.4 Go") << qulonglong(12.4 * double(GIB)) << QStringLiteral("12.4 Go");
        QTest::addRow("1 TiB") << qulonglong(1024 * GIB) << QStringLiteral("1.0 To");
        QTest::addRow("3 TiB") << qulonglong(3 * 1024 * GIB) << QStringLiteral("3.0 To");
    }

    void size_text()
    {
        QFETCH(qulonglong, bytes);
        QFETCH(QString, text);
        QCOMPARE(task::size_text(bytes), text);
    }
};

QTEST_GUILESS_MAIN(TestTaskControl)
#include "test_task_control.moc"
