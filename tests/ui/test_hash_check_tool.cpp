// The fingerprint window's check against an expected hash, driven as a user would.
#include "test_support.h"

#include "tools/security/fingerprint/hash_tool.h"
#include "ui/theme.h"
#include "ui/worker.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <memory>

namespace fs = std::filesystem;
using test_support::child;
using test_support::history;
using test_support::write_file;

namespace {

// The digests of "abc".
const QString SHA =
    QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
const QString MD5 = QStringLiteral("900150983cd24fb0d6963f7d28e17f72");
const QString UNRECOGNISED =
    QStringLiteral("Empreinte non reconnue (32 ou 64 chiffres hexadécimaux).");

// The colour is read from the label's palette, under the role QLabel draws its text with, so the
// comparison with the theme's colours needs no rendered pixels.
QColor text_color(const QLabel *label)
{
    return label->palette().color(QPalette::WindowText);
}

} // namespace

// Qt Test runs each private slot as a test, once per row where a slot of the same name ending in
// _data supplies rows. The tests open a window through open_with(), give it a path and an expected
// hash in either order, run calculate() and read the verdict label. The file's content is "abc" in
// nearly all of them, because SHA and MD5 above are its digests.
class TestHashCheckTool : public test_support::WindowTest
{
    Q_OBJECT

private slots:
    void layout();
    void verdicts_data();
    void verdicts();
    void verdict_follows_typing();
    void checksum_files_data();
    void checksum_files();
    void typed_hash_is_kept();
    void new_file_clears_the_verdict();

private:
    HashTool *open_with(const QByteArray &content);
    void calculate();

    // These four look the widget up by its object name through tool_ at every call, so open_with()
    // has to come first in a test.
    QLabel *verdict_label() const { return child<QLabel>(tool_, "verdict"); }
    QLineEdit *expected_field() const { return child<QLineEdit>(tool_, "expected"); }
    QPlainTextEdit *output_area() const { return child<QPlainTextEdit>(tool_, "output"); }
    QLineEdit *path_field() const { return child<QLineEdit>(tool_, "path"); }

    // Null until open_with() sets it, and set again by each test that opens its own window.
    // Nothing in this class deletes it.
    HashTool *tool_ = nullptr;
};

// The file is only written to disk here. Its path is not entered in the window: each test does
// that itself, by setting the path field or through the chooser, since the two ways are tested
// separately.
HashTool *TestHashCheckTool::open_with(const QByteArray &content)
{
    write_file(bed_->dir / "image.iso", content);
    tool_ = open<HashTool>();
    return tool_;
}

// The digest is made by a worker, so the click returns before the result is there. "Fichier : "
// opens a finished result, while a running calculation shows another text, which makes this prefix
// the sign that the wait is over. A path has to be set beforehand.
void TestHashCheckTool::calculate()
{
    QTest::mouseClick(tool_->findChild<QPushButton *>(QStringLiteral("calculate")), Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(output_area()->toPlainText().startsWith(QStringLiteral("Fichier : ")),
                             test_support::WORKER_WAIT);
}

void TestHashCheckTool::layout()
{
    open_with("abc");
    // Below the result, which keeps the room that is left.
    QCOMPARE(tool_->size(), QSize(760, 560));
    auto *label = tool_->findChild<QLabel *>(QStringLiteral("expected_label"));
    QVERIFY(label && expected_field() && verdict_label());
    QCOMPARE(label->text(), QStringLiteral("Empreinte attendue"));
    QCOMPARE(expected_field()->accessibleName(), QStringLiteral("Empreinte attendue"));
    // mapTo() turns both positions into window coordinates, so they can be compared whatever the
    // parents of the widgets. The point taken in the output area is its bottom edge: the field has
    // to start below it, not merely lower than its top.
    QVERIFY(expected_field()->mapTo(tool_, QPoint()).y() >
            output_area()->mapTo(tool_, QPoint(0, output_area()->height())).y());
    QVERIFY(verdict_label()->mapTo(tool_, QPoint()).y() >
            expected_field()->mapTo(tool_, QPoint()).y());
    QVERIFY(verdict_label()->geometry().bottom() < tool_->height());
    QVERIFY(output_area()->height() > 250);
    // With nothing typed and nothing calculated the label is there but empty.
    QCOMPARE(verdict_label()->text(), QString());
}

// Each row gives the text put in the expected field, the verdict it must bring against the digests
// of "abc", and the colour of that verdict.
void TestHashCheckTool::verdicts_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("verdict");
    QTest::addColumn<QColor>("color");
    // The prefix and the capitals are both accepted: the same 64 digits still match the lower-case
    // digest.
    QTest::addRow("SHA-256 matches") << QStringLiteral("sha256:") + SHA.toUpper()
                                     << QStringLiteral("✔ Correspond (SHA-256)") << theme::SUCCESS;
    QTest::addRow("MD5 matches") << MD5 << QStringLiteral("✔ Correspond (MD5)") << theme::SUCCESS;
    // Sixty-four times "a" has the form of a SHA-256, so it is compared and found different; it
    // must not be reported as unrecognised. The next row does the same with 32 digits for MD5.
    QTest::addRow("SHA-256 differs")
        << QString(64, u'a') << QStringLiteral("✘ Ne correspond pas") << theme::DANGER;
    QTest::addRow("MD5 differs") << QString(32, u'a') << QStringLiteral("✘ Ne correspond pas")
                                 << theme::DANGER;
    // These 40 characters are all hexadecimal digits, so the length alone makes the text
    // unrecognised. It is a warning and not a mismatch, as no comparison took place.
    QTest::addRow("unrecognised") << SHA.left(40) << UNRECOGNISED << theme::WARNING;
}

// Here the fingerprint comes first and the expected hash second. The verdict is compared without
// waiting, so it has to be updated within setText() itself.
void TestHashCheckTool::verdicts()
{
    QFETCH(QString, typed);
    QFETCH(QString, verdict);
    QFETCH(QColor, color);
    open_with("abc");
    path_field()->setText(QString::fromStdString((bed_->dir / "image.iso").string()));
    calculate();
    expected_field()->setText(typed);
    QCOMPARE(verdict_label()->text(), verdict);
    QCOMPARE(text_color(verdict_label()), color);
    // The fingerprint's entry is the only one.
    QTRY_COMPARE_WITH_TIMEOUT(
        history(), (QList<QStringList>{{QStringLiteral("Empreinte"), QStringLiteral("image.iso")}}),
        test_support::WORKER_WAIT);
    // Even a mismatch or an unrecognised text is told by the label alone, without a message box.
    QVERIFY(bed_->dialogs.calls.empty());
}

// One field is followed through its states: 31 digits, 32 digits before and after the calculation,
// 31 again, 32 with a wrong last digit, then empty.
void TestHashCheckTool::verdict_follows_typing()
{
    open_with("abc");
    path_field()->setText(QString::fromStdString((bed_->dir / "image.iso").string()));
    // Before any fingerprint, only text that is no hash has a verdict.
    QTest::keyClicks(expected_field(), MD5.left(31));
    QCOMPARE(verdict_label()->text(), UNRECOGNISED);
    // The last digit completes the MD5. The text is now well formed but there is no fingerprint to
    // compare it with, so the warning goes and no verdict replaces it.
    QTest::keyClicks(expected_field(), MD5.right(1));
    QCOMPARE(verdict_label()->text(), QString());
    // The hash is already in the field, so the end of the calculation has to bring the verdict
    // without another keystroke.
    calculate();
    QCOMPARE(verdict_label()->text(), QStringLiteral("✔ Correspond (MD5)"));
    QTest::keyClick(expected_field(), Qt::Key_Backspace);
    QCOMPARE(verdict_label()->text(), UNRECOGNISED);
    // The final "2" removed by the backspace becomes "0": the length is right again and a single
    // digit differs.
    QTest::keyClicks(expected_field(), QStringLiteral("0"));
    QCOMPARE(verdict_label()->text(), QStringLiteral("✘ Ne correspond pas"));
    // An empty field counts as no expectation, not as an unrecognised hash.
    expected_field()->clear();
    QCOMPARE(verdict_label()->text(), QString());
}

// Each row writes one checksum file beside image.iso and gives the hash that must be read from it,
// with the verdict once "abc" has been fingerprinted.
void TestHashCheckTool::checksum_files_data()
{
    QTest::addColumn<QByteArray>("checksum_name");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expected"); // empty: no hash was read
    QTest::addColumn<QString>("verdict");
    const QByteArray sha = SHA.toLatin1();
    const QByteArray md5 = MD5.toLatin1();
    const QString match = QStringLiteral("✔ Correspond (SHA-256)");
    QTest::addRow("NAME.sha256, GNU") << QByteArray("image.iso.sha256") << sha + "  image.iso\n"
                                      << SHA << match;
    // The star before the name marks binary mode and is not part of the name. The line also ends
    // without a newline, and must be read all the same.
    QTest::addRow("NAME.md5, binary mark") << QByteArray("image.iso.md5") << md5 + " *image.iso"
                                           << MD5 << QStringLiteral("✔ Correspond (MD5)");
    // The first entry is for another file and holds 64 zeros, so the hash has to be picked by the
    // name in parentheses, not by its place.
    QTest::addRow("SHA256SUMS, BSD")
        << QByteArray("SHA256SUMS")
        << "SHA256 (autre.iso) = " + QByteArray(64, '0') + "\nSHA256 (image.iso) = " + sha + "\n"
        << SHA << match;
    QTest::addRow("MD5SUMS, another file's hash")
        << QByteArray("MD5SUMS") << QByteArray(32, 'f') + "  image.iso" << QString(32, u'f')
        << QStringLiteral("✘ Ne correspond pas");
    // "image.iso.bak" begins with the wanted name: names have to be compared whole, or this hash
    // would be taken for image.iso.
    QTest::addRow("names other files only")
        << QByteArray("SHA256SUMS") << sha + "  autre.iso\n" + sha + "  image.iso.bak\n"
        << QString() << QString();
}

void TestHashCheckTool::checksum_files()
{
    QFETCH(QByteArray, checksum_name);
    QFETCH(QByteArray, content);
    QFETCH(QString, expected);
    QFETCH(QString, verdict);
    open_with("abc");
    write_file(bed_->dir / checksum_name.toStdString(), content);
    // The path queued here is what the file chooser will answer to the click. The checksum file is
    // already on disk by then, as the choice is what makes the window look for it.
    bed_->dialogs.paths.push_back(QString::fromStdString((bed_->dir / "image.iso").string()));
    QTest::mouseClick(tool_->findChild<QPushButton *>(QStringLiteral("choose")), Qt::LeftButton);
    auto *note = tool_->findChild<QLabel *>(QStringLiteral("expected_source"));
    QCOMPARE(expected_field()->text(), expected);
    QCOMPARE(note->text(),
             expected.isEmpty()
                 ? QString()
                 : QStringLiteral("Lue dans %1").arg(QString::fromLatin1(checksum_name)));
    QCOMPARE(tool_->findChild<QLabel *>(QStringLiteral("expected_label"))->text(),
             QStringLiteral("Empreinte attendue"));
    // QLineEdit leaves the cursor at the end after setText(), so the window has to move it back
    // itself.
    QCOMPARE(expected_field()->cursorPosition(),
             0);                                  // the start of the hash in view
    QCOMPARE(verdict_label()->text(), QString()); // nothing fingerprinted yet
    calculate();
    QCOMPARE(verdict_label()->text(), verdict);
    // Edited by hand, the hash no longer comes from the file.
    if (!expected.isEmpty()) {
        // The cursor stands at the start, hence the End key before the space. The trailing space
        // changes the text but not the hash, so the verdict stays while the note goes.
        QTest::keyClick(expected_field(), Qt::Key_End);
        QTest::keyClick(expected_field(), Qt::Key_Space);
        QCOMPARE(note->text(), QString());
        QCOMPARE(verdict_label()->text(), verdict);
    }
}

// The checksum file offers 64 zeros for image.iso. If choosing the file replaced the typed hash,
// the verdict at the end would be a mismatch.
void TestHashCheckTool::typed_hash_is_kept()
{
    open_with("abc");
    write_file(bed_->dir / "SHA256SUMS", QByteArray(64, '0') + "  image.iso");
    expected_field()->setFocus();
    // Key events make QLineEdit emit textEdited, as for a real user; setText() would only emit
    // textChanged.
    QTest::keyClicks(expected_field(), SHA);
    bed_->dialogs.paths.push_back(QString::fromStdString((bed_->dir / "image.iso").string()));
    QTest::mouseClick(tool_->findChild<QPushButton *>(QStringLiteral("choose")), Qt::LeftButton);
    QCOMPARE(expected_field()->text(), SHA);
    calculate();
    QCOMPARE(verdict_label()->text(), QStringLiteral("✔ Correspond (SHA-256)"));
}

void TestHashCheckTool::new_file_clears_the_verdict()
{
    open_with("abc");
    write_file(bed_->dir / "image.iso.md5", MD5.toLatin1());
    write_file(bed_->dir / "autre.iso", "abd");
    // The checksum file of autre.iso carries the digest of "abc" while its content is "abd", so
    // the verdict expected below is a mismatch, distinct from the earlier match.
    write_file(bed_->dir / "autre.iso.sha256", SHA.toLatin1() + "  autre.iso");
    bed_->dialogs.paths.push_back(QString::fromStdString((bed_->dir / "image.iso").string()));
    QTest::mouseClick(tool_->findChild<QPushButton *>(QStringLiteral("choose")), Qt::LeftButton);
    calculate();
    QCOMPARE(verdict_label()->text(), QStringLiteral("✔ Correspond (MD5)"));
    // A new file: its own checksum file's hash, and no verdict until it is fingerprinted.
    bed_->dialogs.paths.push_back(QString::fromStdString((bed_->dir / "autre.iso").string()));
    QTest::mouseClick(tool_->findChild<QPushButton *>(QStringLiteral("choose")), Qt::LeftButton);
    QCOMPARE(expected_field()->text(), SHA);
    QCOMPARE(verdict_label()->text(), QString());
    // The wait is on the verdict, which is empty until the new fingerprint is ready, so a result
    // left from image.iso cannot satisfy it.
    QTest::mouseClick(tool_->findChild<QPushButton *>(QStringLiteral("calculate")), Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(verdict_label()->text(), QStringLiteral("✘ Ne correspond pas"),
                              test_support::WORKER_WAIT);
    // A file without a checksum file: the hash read for the previous one goes.
    write_file(bed_->dir / "seul.iso", "abc");
    // The path is set directly this time: the change of path alone must drop the hash and the
    // verdict, without the chooser.
    path_field()->setText(QString::fromStdString((bed_->dir / "seul.iso").string()));
    QCOMPARE(expected_field()->text(), QString());
    QCOMPARE(verdict_label()->text(), QString());
}

// The macro supplies main(). The .moc file has to be included because the Q_OBJECT class is
// declared in this source file and not in a header.
QTEST_MAIN(TestHashCheckTool)
#include "test_hash_check_tool.moc"
