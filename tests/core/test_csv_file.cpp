/*
 * Checks how values become CSV text and how a whole file of rows is written. Field and date cases
 * come from data tables, each row pairing an input with the exact bytes expected, while the path
 * and saving checks stand alone. The date rows rely on the process time zone being one hour ahead
 * of UTC in winter and two in summer. Saving is checked by reading the finished file back and
 * comparing it byte for byte with text built separately.
 */
#include "common/csv_file.h"
#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <limits>

class TestCsvFile : public QObject
{
    Q_OBJECT

private slots:
    void field_data();
    void field();
    void iso_date_data();
    void iso_date();
    void path_text();
    void save_streams_every_row();
};

void TestCsvFile::field_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("written");
    QTest::addRow("plain") << QByteArray("a b.txt") << QByteArray("a b.txt");
    QTest::addRow("empty") << QByteArray() << QByteArray();
    QTest::addRow("separator") << QByteArray("a;b") << QByteArray("\"a;b\"");
    // Inner quotation marks are doubled before the whole is wrapped in a pair of its own.
    QTest::addRow("quotation marks")
        << QByteArray("dit \"oui\"") << QByteArray("\"dit \"\"oui\"\"\"");
    QTest::addRow("line feed") << QByteArray("a\nb") << QByteArray("\"a\nb\"");
    QTest::addRow("carriage return") << QByteArray("a\rb") << QByteArray("\"a\rb\"");
    // The separator is a semicolon, so a comma needs no quoting.
    QTest::addRow("comma stays bare") << QByteArray("1,5") << QByteArray("1,5");
    QTest::addRow("accents") << QByteArray("été") << QByteArray("été");
    // A cell that begins like a formula stays text: quoted, after an apostrophe.
    QTest::addRow("equals") << QByteArray("=1+1.txt") << QByteArray("\"'=1+1.txt\"");
    QTest::addRow("at") << QByteArray("@SUM(A1).txt") << QByteArray("\"'@SUM(A1).txt\"");
    QTest::addRow("plus") << QByteArray("+33 6 12.txt") << QByteArray("\"'+33 6 12.txt\"");
    QTest::addRow("minus") << QByteArray("-notes.txt") << QByteArray("\"'-notes.txt\"");
    QTest::addRow("tab") << QByteArray("\tonglet.txt") << QByteArray("\"'\tonglet.txt\"");
    QTest::addRow("leading carriage return")
        << QByteArray("\rretour.txt") << QByteArray("\"'\rretour.txt\"");
    // The full-width signs take three bytes each in UTF-8, so a test of the first byte against the
    // ASCII signs would miss them.
    QTest::addRow("full-width equals") << QByteArray("＝1+1.txt") << QByteArray("\"'＝1+1.txt\"");
    QTest::addRow("full-width plus") << QByteArray("＋33.txt") << QByteArray("\"'＋33.txt\"");
    QTest::addRow("full-width minus")
        << QByteArray("－notes.txt") << QByteArray("\"'－notes.txt\"");
    QTest::addRow("full-width at") << QByteArray("＠SUM.txt") << QByteArray("\"'＠SUM.txt\"");
    // Both rules at once: the apostrophe goes in front, and the inner marks are still doubled.
    QTest::addRow("formula with quotation marks")
        << QByteArray("=HYPERLINK(\"x\")") << QByteArray("\"'=HYPERLINK(\"\"x\"\")\"");
    QTest::addRow("signs inside stay bare")
        << QByteArray("a-b=c+d@e.txt") << QByteArray("a-b=c+d@e.txt");
}

void TestCsvFile::field()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, written);
    // The line already holds a field, so this also shows that the text is appended and that the
    // formula check looks at the field's start, not the line's.
    QByteArray line = "x;";
    csv::append_field(line, text);
    QCOMPARE(line, "x;" + written);
}

void TestCsvFile::iso_date_data()
{
    QTest::addColumn<std::optional<double>>("seconds");
    QTest::addColumn<QByteArray>("text");
#ifndef _WIN32 // Wine gives Windows programs the host's time zone, not the TZ of the tests
    // 13:07:09.75 UTC: the fraction is dropped, not rounded up to the next second.
    QTest::addRow("winter") << std::optional<double>(1741180029.75)
                            << QByteArray("2025-03-05T14:07:09+01:00");
    QTest::addRow("summer") << std::optional<double>(1751371200)
                            << QByteArray("2025-07-01T14:00:00+02:00");
    QTest::addRow("epoch") << std::optional<double>(0) << QByteArray("1970-01-01T01:00:00+01:00");
    // Half a second before the epoch goes down to the second before it; cutting towards zero would
    // give 01:00:00.
    QTest::addRow("before 1970") << std::optional<double>(-0.5)
                                 << QByteArray("1970-01-01T00:59:59+01:00");
#endif
    QTest::addRow("absent") << std::optional<double>() << QByteArray();
    QTest::addRow("not finite") << std::optional<double>(std::numeric_limits<double>::infinity())
                                << QByteArray();
}

void TestCsvFile::iso_date()
{
    QFETCH(std::optional<double>, seconds);
    QFETCH(QByteArray, text);
    QCOMPARE(csv::iso_date(seconds), text);
}

void TestCsvFile::path_text()
{
    QCOMPARE(csv::path_text(test_support::native_name("/données/a.txt")),
             QByteArray("/données/a.txt"));
#ifndef _WIN32 // a Windows name is UTF-16: no byte of it can be invalid
    // The byte FF is never valid in UTF-8, so it comes out as the replacement character, EF BF BD.
    QCOMPARE(csv::path_text("/x/\xff.txt"), QByteArray("/x/\xEF\xBF\xBD.txt"));
#endif
}

void TestCsvFile::save_streams_every_row()
{
    // More rows than one block holds: every one of them arrives, in order, and only once.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lignes.csv"));
    int next = 0;
    const int count = 200000;
    // The callback appends one row without its line ending and returns true; false ends the file
    // and adds no row.
    const auto failure = csv::save(path, "n", [&next](QByteArray &out) {
        if (next >= count)
            return false;
        out.append(QByteArray::number(next++));
        return true;
    });
    QVERIFY(!failure);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // A UTF-8 byte order mark, then the header, with CR LF after it and after each row.
    QByteArray expected = "\xEF\xBB\xBFn\r\n";
    for (int row = 0; row < count; ++row)
        expected += QByteArray::number(row) + "\r\n";
    const QByteArray content = file.readAll();
    // Both ends are given, so a file shorter or longer than expected is compared without reading
    // past either.
    const auto differ =
        std::mismatch(content.begin(), content.end(), expected.begin(), expected.end());
    QVERIFY2(content == expected,
             qPrintable(QStringLiteral("%1 bytes for %2, first difference at %3")
                            .arg(content.size())
                            .arg(expected.size())
                            .arg(differ.first - content.begin())));
    // No second visible file may be left beside the saved one.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("lignes.csv")});
}

QTEST_GUILESS_MAIN(TestCsvFile)
#include "test_csv_file.moc"
