// Saving the folder comparison and the large-file list as CSV, and revealing a listed file.
#include "test_support.h"

#include "platform/file_manager.h"
#include "tools/files/compare/folder_compare_tool.h"
#include "tools/files/space/large_files_tool.h"
#include "ui/number_field.h"
#include "ui/worker.h"

#include <QCheckBox>
#include <QDateTime>
#include <QDir>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStringListModel>
#include <QTest>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using dialogs::Kind;
using test_support::child;
using test_support::FakeProcesses;
using test_support::history;
using test_support::read_file;
using test_support::write_file;

namespace {

// 05/03/2025 14:07:09 in Paris, where the tests run.
constexpr std::int64_t MOMENT = 1741180029;
#ifdef _WIN32
// Wine gives Windows programs the host's time zone: the moment as Qt reads it there.
QByteArray local_date()
{
    // Builds the date as the CSV holds it: local time, then the offset from UTC, for example
    // "+01:00".
    const QDateTime local = QDateTime::fromSecsSinceEpoch(MOMENT);
    const int offset = local.offsetFromUtc() / 60;
    // The sign is written apart and the rest from absolute values: an offset of -210 minutes gives
    // "-", 210 / 60 = 3 and 210 % 60 = 30, so "-03:30".
    return (local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
            QString::asprintf("%c%02d:%02d", offset < 0 ? '-' : '+', std::abs(offset) / 60,
                              std::abs(offset) % 60))
        .toUtf8();
}
const QByteArray DATE = local_date();
#else
// Winter time in Paris, one hour ahead of UTC.
const QByteArray DATE = "2025-03-05T14:07:09+01:00";
#endif

// The comparison's file only in A, and its CSV field. A Windows name holds no quotation mark:
// there it reaches beyond Latin-1, to be read from UTF-16.
#ifdef _WIN32
const fs::path ONLY_IN_A(u8"a;b é€.txt");
// In UTF-8, é is C3 A9 and € is E2 82 AC. The name holds a semicolon, the column separator, so the
// field is quoted.
const QByteArray ONLY_IN_A_FIELD = "\"a;b \xC3\xA9\xE2\x82\xAC.txt\"";
#else
const fs::path ONLY_IN_A("a;\"b\".txt");
// The name is a;"b".txt: the semicolon calls for quotes around the field, and each quotation mark
// inside is doubled.
const QByteArray ONLY_IN_A_FIELD = "\"a;\"\"b\"\".txt\"";
#endif

// Writes a file whose date is known, making its folders as needed, so that the dates in the CSV
// can be compared byte for byte.
void write_dated(const fs::path &file, const QByteArray &bytes)
{
    fs::create_directories(file.parent_path());
    write_file(file, bytes);
    // Set last, since writing the file would bring its date back to now. from_sys converts from
    // Unix time, as the file clock may count from another epoch.
    fs::last_write_time(file, fs::file_time_type::clock::from_sys(
                                  std::chrono::sys_seconds(std::chrono::seconds(MOMENT))));
}

// A path as a user types it: the system's separators, the system's own text.
QString text(const fs::path &path)
{
#ifdef _WIN32
    return QDir::toNativeSeparators(QString::fromStdWString(path.native()));
#else
    return QString::fromStdString(path.native());
#endif
}

// The same path as a CSV file holds it: UTF-8 from UTF-16 on Windows, the bytes elsewhere.
QByteArray bytes(const fs::path &path)
{
#ifdef _WIN32
    return text(path).toUtf8();
#else
    // The bytes are passed on as they are, with no decoding that could change a name that is not
    // valid UTF-8.
    return QByteArray::fromStdString(path.native());
#endif
}

// Lists one level only, without the content of subfolders.
QStringList folder_names(const fs::path &folder)
{
    QStringList names;
    for (const auto &entry : fs::directory_iterator(folder))
        names.append(QString::fromStdString(entry.path().filename().string()));
    // directory_iterator gives no fixed order; sorted lists can be compared before and after.
    names.sort();
    return names;
}

} // namespace

// Runs a comparison or a search on small dated files, clicks "export" and compares the saved file
// byte for byte with text built by hand. compared() and searched() prepare the files and the
// finished window. A test queues the chooser's answer in bed_->dialogs.paths before the click,
// then checks the recorded dialogs; the failure tests compare the folder's names from before and
// after. The reveal tests double-click a line of the list and read the command in FakeProcesses,
// so no file manager is started.
class TestExport : public test_support::WindowTest
{
    Q_OBJECT

private slots:
    void comparison_bytes_data();
    void comparison_bytes();
    void comparison_export_disabled_without_rows();
    void write_failure_data();
    void write_failure();
    void cancelled_chooser_writes_nothing();
    void large_files_bytes();
    void reveal_from_large_files_data();
    void reveal_from_large_files();
    void reveal_failure_from_large_files();

private:
    FolderCompareTool *compared();
    LargeFilesTool *searched(LargeFilesTool::Outside outside = {});

    fs::path at(const char *name) const { return bed_->dir / name; }
};

// A: diff.txt (2 bytes), only ONLY_IN_A, same.txt; B: diff.txt (1 byte), only o.txt, same.txt.
FolderCompareTool *TestExport::compared()
{
    // All the files have one date, so diff.txt differs by its content and size alone: 2 bytes
    // against 1.
    write_dated(at("A") / "diff.txt", "aa");
    write_dated(at("B") / "diff.txt", "b");
    write_dated(at("A") / ONLY_IN_A, "x");
    write_dated(at("B") / "o.txt", "");
    write_dated(at("A") / "same.txt", "s");
    write_dated(at("B") / "same.txt", "s");
    auto *tool = open<FolderCompareTool>();
    child<QLineEdit>(tool, "folder_a")->setText(text(at("A")));
    child<QLineEdit>(tool, "folder_b")->setText(text(at("B")));
    QTest::mouseClick(child<QPushButton>(tool, "compare"), Qt::LeftButton);
    // While it works, the button reads "Annuler".
    if (!QTest::qWaitFor(
            [tool] {
                // A comparison that never ends only leaves a warning; the window is still
                // returned, and the caller's checks are left to fail.
                return child<QPushButton>(tool, "compare")->text() == QStringLiteral("Comparer");
            },
            test_support::WORKER_WAIT))
        qWarning("the comparison did not end");
    return tool;
}

void TestExport::comparison_bytes_data()
{
    QTest::addColumn<bool>("only_differences");
    QTest::addRow("every row") << false;
    QTest::addRow("differences only") << true;
}

void TestExport::comparison_bytes()
{
    QFETCH(bool, only_differences);
    FolderCompareTool *tool = compared();
    // Four relative paths in the two folders together: diff.txt and same.txt make one row each,
    // though they are on both sides.
    QCOMPARE(child<FolderCompareModel>(tool, "model")->rowCount(), 4);
    // Set before the export, which writes the rows as filtered: three when only the differences
    // are shown.
    child<QCheckBox>(tool, "only_differences")->setChecked(only_differences);
    auto *button = tool->findChild<QPushButton *>(QStringLiteral("export"));
    QVERIFY(button && button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("Exporter…"));
    // Kept to show at the end that an export adds nothing to the history.
    const auto before = history();

    const fs::path saved = at("résultat.csv");
    // The answer the save chooser will give, so it has to be queued before the click.
    bed_->dialogs.paths.push_back(text(saved));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(bed_->dialogs.calls.size(), std::size_t(1));
    QCOMPARE(bed_->dialogs.calls[0].kind, Kind::SaveFile);
    QCOMPARE(bed_->dialogs.calls[0].owner.data(), static_cast<QWidget *>(tool));
    QCOMPARE(bed_->dialogs.calls[0].text, QStringLiteral("comparaison.csv"));

    const QByteArray a = bytes(at("A")), b = bytes(at("B"));
    // The separator is a wide character on Windows; as a plain slash or backslash it fits in one
    // char.
    const QByteArray sep = QByteArray(1, char(fs::path::preferred_separator));
    // EF BB BF is the UTF-8 byte order mark, by which spreadsheets recognise the encoding. Lines
    // end in CR LF and the separator is a semicolon.
    QByteArray expected = "\xEF\xBB\xBF"
                          "\xC3\x89tat;Chemin relatif;Taille A (octets);Taille B (octets);"
                          "Modifi\xC3\xA9 A;Modifi\xC3\xA9 B;Chemin A;Chemin B\r\n";
    // The path field needs one pair of quotes around the whole: the opening one is put before the
    // folder, and mid(1) drops the one that ONLY_IN_A_FIELD starts with. The columns of side B
    // stay empty.
    expected += "Seulement dans A;" + ONLY_IN_A_FIELD + ";1;;" + DATE + ";;\"" + a + sep +
                ONLY_IN_A_FIELD.mid(1) + ";\r\n";
    expected += "Diff\xC3\xA9rent;diff.txt;2;1;" + DATE + ";" + DATE + ";" + a + sep + "diff.txt;" +
                b + sep + "diff.txt\r\n";
    // The file exists in B with no bytes, so its size is a written 0, while the absent side has an
    // empty field.
    expected += "Seulement dans B;o.txt;;0;;" + DATE + ";;" + b + sep + "o.txt\r\n";
    // The rows follow the relative path: a, diff, o, same. The identical one therefore comes last,
    // and leaving it out changes nothing above.
    if (!only_differences)
        expected += "Identique;same.txt;1;1;" + DATE + ";" + DATE + ";" + a + sep + "same.txt;" +
                    b + sep + "same.txt\r\n";
    QCOMPARE(read_file(saved), expected);
    QCOMPARE(bed_->dialogs.calls.size(), std::size_t(1)); // no message after a success
    QCOMPARE(history(), before);
}

void TestExport::comparison_export_disabled_without_rows()
{
    fs::create_directories(at("A"));
    fs::create_directories(at("B"));
    auto *tool = open<FolderCompareTool>();
    auto *button = tool->findChild<QPushButton *>(QStringLiteral("export"));
    // Disabled before any comparison, and again after one between two empty folders, which ends
    // without a row.
    QVERIFY(!button->isEnabled());
    child<QLineEdit>(tool, "folder_a")->setText(text(at("A")));
    child<QLineEdit>(tool, "folder_b")->setText(text(at("B")));
    QTest::mouseClick(child<QPushButton>(tool, "compare"), Qt::LeftButton);
    // This wait counts on the click having changed the label already: if it still read "Comparer",
    // the wait would end before the comparison.
    QTRY_COMPARE_WITH_TIMEOUT(child<QPushButton>(tool, "compare")->text(),
                              QStringLiteral("Comparer"), test_support::WORKER_WAIT);
    QVERIFY(!button->isEnabled());
    // Only identical rows, hidden by the filter: nothing shown, nothing to export.
    write_dated(at("A") / "same.txt", "s");
    write_dated(at("B") / "same.txt", "s");
    QTest::mouseClick(child<QPushButton>(tool, "compare"), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(child<QPushButton>(tool, "compare")->text(),
                              QStringLiteral("Comparer"), test_support::WORKER_WAIT);
    QVERIFY(button->isEnabled());
    child<QCheckBox>(tool, "only_differences")->setChecked(true);
    // The button follows what is displayed, not what was found: the filter alone turns it off,
    // then on again, without a new comparison.
    QVERIFY(!button->isEnabled());
    child<QCheckBox>(tool, "only_differences")->setChecked(false);
    QVERIFY(button->isEnabled());
}

void TestExport::write_failure_data()
{
    QTest::addColumn<QByteArray>("target"); // under the test folder
    QTest::addColumn<QString>("message");
#ifdef _WIN32
    QTest::addRow("missing folder") << QByteArray("absent/export.csv") << QString();
#else
    QTest::addRow("missing folder")
        << QByteArray("absent/export.csv") << QStringLiteral("No such file or directory");
#endif
    // The target already exists as a folder, so no file can take its place; only the start of the
    // message is checked, not the system's wording.
    QTest::addRow("a folder in the way") << QByteArray("dossier") << QString();
}

void TestExport::write_failure()
{
    QFETCH(QByteArray, target);
    QFETCH(QString, message);
    FolderCompareTool *tool = compared();
    // Made before the names are read, so that it is in both lists and is not taken for something
    // the export left behind.
    fs::create_directory(at("dossier"));
    const QStringList before = folder_names(bed_->dir);
    const auto history_before = history();
    bed_->dialogs.paths.push_back(text(bed_->dir / target.toStdString()));
    QTest::mouseClick(tool->findChild<QPushButton *>(QStringLiteral("export")), Qt::LeftButton);
    // The chooser first, then the error.
    QCOMPARE(bed_->dialogs.calls.size(), std::size_t(2));
    QCOMPARE(bed_->dialogs.calls[1].kind, Kind::Error);
    const QString shown = bed_->dialogs.calls[1].text;
    // "Erreur : " is 9 characters long, so a longer text has a reason after it.
    QVERIFY2(shown.startsWith(QStringLiteral("Erreur : ")) && shown.size() > 9, qPrintable(shown));
    if (!message.isEmpty())
        QVERIFY2(shown.contains(message), qPrintable(shown));
    // No partial file, no temporary file left beside it.
    QCOMPARE(folder_names(bed_->dir), before);
    // folder_names() does not look inside folders, so a file left in this one is searched for
    // apart.
    QVERIFY(fs::is_empty(at("dossier")));
    QCOMPARE(history(), history_before);
}

void TestExport::cancelled_chooser_writes_nothing()
{
    FolderCompareTool *tool = compared();
    const QStringList before = folder_names(bed_->dir);
    // No answer is queued, so the chooser comes back as cancelled: it is the only dialog, and no
    // error may follow.
    QTest::mouseClick(tool->findChild<QPushButton *>(QStringLiteral("export")), Qt::LeftButton);
    QCOMPARE(bed_->dialogs.calls.size(), std::size_t(1));
    QCOMPARE(folder_names(bed_->dir), before);
}

// Prepares three files of 2, 5 and 0 bytes and searches them with no lower limit. outside passes
// settings on to the window, such as the system whose file manager to use.
LargeFilesTool *TestExport::searched(LargeFilesTool::Outside outside)
{
    write_dated(at("T") / "petit.bin", "ab");
    write_dated(at("T") / "sous" / "grand.bin", "abcde");
    write_dated(at("T") / "vide.bin", "");
    auto *tool = open<LargeFilesTool>(outside);
    child<QLineEdit>(tool, "folder")->setText(text(at("T")));
    child<WholeNumberField>(tool, "limit")->set_text(QStringLiteral("0"));
    QTest::mouseClick(tool->findChild<QPushButton *>(QStringLiteral("scan")), Qt::LeftButton);
    // Three lines mean that the search has found everything. After the time limit it only warns
    // and returns the window as it is.
    if (!QTest::qWaitFor([tool] { return child<LargeFileList>(tool, "lines")->rowCount() == 3; },
                         test_support::WORKER_WAIT))
        qWarning("the search did not end");
    return tool;
}

void TestExport::large_files_bytes()
{
    auto *tool = open<LargeFilesTool>();
    auto *button = tool->findChild<QPushButton *>(QStringLiteral("export"));
    QVERIFY(button && !button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("Exporter…"));
    tool = searched();
    // searched() opened another window, so the button has to be looked up again: the earlier one
    // belongs to the window without results.
    button = tool->findChild<QPushButton *>(QStringLiteral("export"));
    QVERIFY(button->isEnabled());
    const auto before = history();

    const fs::path saved = at("liste.csv");
    bed_->dialogs.paths.push_back(text(saved));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(bed_->dialogs.calls.size(), std::size_t(1));
    QCOMPARE(bed_->dialogs.calls[0].kind, Kind::SaveFile);
    QCOMPARE(bed_->dialogs.calls[0].text, QStringLiteral("fichiers-volumineux.csv"));
    const QByteArray t = bytes(at("T"));
    // The paths as the list shows them, with the system's separator.
    const auto under_t = [&t](const char *rel) {
        return t + QDir::toNativeSeparators(QString::fromUtf8(rel)).toUtf8();
    };
    // Largest first: 5, 2, then 0 bytes. These paths hold no semicolon, so they stand without
    // quotes.
    QCOMPARE(read_file(saved), "\xEF\xBB\xBFTaille (octets);Chemin\r\n"
                               "5;" +
                                   under_t("/sous/grand.bin") +
                                   "\r\n"
                                   "2;" +
                                   under_t("/petit.bin") +
                                   "\r\n"
                                   "0;" +
                                   under_t("/vide.bin") + "\r\n");
    QCOMPARE(history(), before);

    // A new search empties the list: nothing to export until it ends.
    child<QLineEdit>(tool, "folder")->setText(text(at("T") / "sous"));
    QTest::mouseClick(tool->findChild<QPushButton *>(QStringLiteral("scan")), Qt::LeftButton);
    // Checked straight after the click: the button must go off as the search starts, not when its
    // first result comes.
    QVERIFY(!button->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(child<LargeFileList>(tool, "lines")->rowCount(), 1,
                              test_support::WORKER_WAIT);
    QVERIFY(button->isEnabled());
    // The nodes kept beside the lines must shrink with them, from three to one, or a line would
    // lead to an old file.
    QCOMPARE(child<LargeFileList>(tool, "lines")->nodes().size(), std::size_t(1));
}

void TestExport::reveal_from_large_files_data()
{
    QTest::addColumn<platform::Os>("os");
    QTest::addRow("windows") << platform::Os::Windows;
    QTest::addRow("macos") << platform::Os::MacOS;
    QTest::addRow("other") << platform::Os::Other;
}

// The system is handed to the window as a value, so one machine can check the commands of all
// three; Windows runs its own only.
void TestExport::reveal_from_large_files()
{
    QFETCH(platform::Os, os);
#ifdef _WIN32
    if (os != platform::Os::Windows)
        QSKIP("a Windows path means nothing to the other systems' file managers");
#endif
    FakeProcesses processes;
    LargeFilesTool *tool = searched({.os = os});
    auto *list = tool->findChild<QListView *>(QStringLiteral("list"));
    const QPoint second =
        list->visualRect(child<LargeFileList>(tool, "lines")->index(1, 0)).center();
    // Pressed, then double-clicked, as the system sends it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, second);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, second);
    const auto started = processes.detached();
    QCOMPARE(started.size(), std::size_t(1));
    const QString file = text(at("T") / "petit.bin");
#ifdef _WIN32
    const QString windows_file = file;
#else
    const QString windows_file = QStringLiteral(".\\") + file; // no drive: relative for Windows
#endif
    QStringList spelt;
    // Windows and macOS can show the file selected in its folder. xdg-open only opens what it is
    // given, so there the folder itself is passed.
    switch (os) {
    case platform::Os::Windows:
        spelt = {QStringLiteral("C:\\Windows\\explorer.exe"), QStringLiteral("/select,"),
                 windows_file};
        break;
    case platform::Os::MacOS:
        spelt = {QStringLiteral("open"), QStringLiteral("-R"), file};
        break;
    case platform::Os::Other:
        spelt = {QStringLiteral("xdg-open"), text(at("T"))};
        break;
    }
    QCOMPARE(test_support::texts_of(started[0]), spelt);
    QVERIFY(bed_->dialogs.calls.empty());
}

void TestExport::reveal_failure_from_large_files()
{
    FakeProcesses processes;
    // Set before the double click: starting a command then fails with this text, and no process is
    // needed.
    processes.start_failure = QStringLiteral("No such file or directory");
    LargeFilesTool *tool = searched();
    auto *list = tool->findChild<QListView *>(QStringLiteral("list"));
    const QPoint first =
        list->visualRect(child<LargeFileList>(tool, "lines")->index(0, 0)).center();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, first);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, first);
    // The whole list is compared, so the failure is told once, with the system's reason on a
    // second line.
    QCOMPARE(bed_->dialogs.texts(),
             QStringList{
                 QStringLiteral("Impossible d’ouvrir l’emplacement :\nNo such file or directory")});
    QCOMPARE(bed_->dialogs.calls[0].kind, Kind::Error);
}

QTEST_MAIN(TestExport)
#include "test_export.moc"
