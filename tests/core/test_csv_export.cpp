#include "fixtures.h"
#include "tools/files/compare/comparison_csv.h"
#include "tools/files/space/large_files_csv.h"

#include <QTest>

class TestCsvExport : public QObject
{
    Q_OBJECT

private slots:
    void rows_keep_numbers();
};

// The text fields of a row are guarded; sizes and dates stay numbers a spreadsheet can sum.
void TestCsvExport::rows_keep_numbers()
{
    folder_compare::ComparisonRow row;
    row.state = folder_compare::RowState::OnlyA;
    row.rel = QStringLiteral("=1+1.txt");
    row.a_path = test_support::native_name("/d/=1+1.txt");
    row.a_size = 1234;
    row.a_date = 0;
    QByteArray line;
    csv::append_comparison_row(line, row);
    const QList<QByteArray> fields = line.split(';');
    QCOMPARE(fields.size(), 8);
    QCOMPARE(fields[1], QByteArray("\"'=1+1.txt\""));
    QCOMPARE(fields[2], QByteArray("1234"));
    QCOMPARE(fields[4], csv::iso_date(0));
    QVERIFY(fields[4].startsWith("19")); // a date, not a guarded text
    QCOMPARE(fields[6], csv::path_text(*row.a_path));

    QByteArray large;
    csv::append_large_file_row(large, files::LargeFile{1234, "/d/-notes.txt"});
    QVERIFY2(large.startsWith("1234;"), large.constData());
}

QTEST_GUILESS_MAIN(TestCsvExport)
#include "test_csv_export.moc"
