// The logic behind the file fingerprint.
#include "fixtures.h"
#include "tools/security/fingerprint/fingerprint.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

#include <filesystem>
#include <limits>
#include <random>
#include <system_error>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace fs = std::filesystem;

using test_support::folder_path;
using test_support::random_bytes;
using test_support::Scratch;
using test_support::unreadable_file;
using test_support::write_file;

namespace {

// The reference value: one call over the whole content in memory, against which the digests built
// from the file are checked. toHex() gives lower-case digits, so the comparison also fixes the
// letter case.
QString hex_of(const QByteArray &bytes, QCryptographicHash::Algorithm algorithm)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, algorithm).toHex());
}

} // namespace

// Real files are written and then fingerprinted, through the free function or through one
// Fingerprinter kept for several files. A task::Control passed along gives the tests a view of the
// progress and a way to stop midway.
class TestFingerprint : public QObject
{
    Q_OBJECT

private slots:
    void fingerprint_text_data();
    void fingerprint_text();
    void fingerprint_of_several_blocks();
    void fingerprint_refuses_data();
    void fingerprint_refuses();
    void group_digits_data();
    void group_digits();
    void fingerprint_counts_and_stops();
};

void TestFingerprint::fingerprint_text_data()
{
    QTest::addColumn<qsizetype>("size");
    QTest::addColumn<QString>("size_text");
    QTest::addRow("empty") << qsizetype(0) << QStringLiteral("0");
    QTest::addRow("999 bytes") << qsizetype(999) << QStringLiteral("999");
    // A size that ends on a block's edge leaves no short last block; the digests must not depend
    // on there being one.
    QTest::addRow("one block exactly") << qsizetype(1048576) << QStringLiteral("1,048,576");
}

void TestFingerprint::fingerprint_text()
{
    QFETCH(qsizetype, size);
    QFETCH(QString, size_text);
    QTemporaryDir dir;
    const QByteArray content = random_bytes(size, 7);
    const fs::path file = folder_path(dir) / test_support::native_name("données.bin");
    write_file(file, content);

    const fingerprint::Fingerprint result = fingerprint::fingerprint(file);

    // The whole text is compared, blank lines included, and nothing may follow the MD5. This form
    // of arg() fills the three places in one pass, so inserted text is not searched for place
    // markers.
    const QString expected =
        QStringLiteral("Fichier : données.bin\nTaille : %1 octets\n\nSHA-256\n%2"
                       "\n\nMD5\n%3")
            .arg(size_text, hex_of(content, QCryptographicHash::Sha256),
                 hex_of(content, QCryptographicHash::Md5));
    QCOMPARE(result.text(), expected);
    // With no bytes to hash, the digests are known constants. Comparing with literals checks the
    // result without relying on hex_of().
    if (size == 0) {
        QCOMPARE(result.sha256,
                 std::string("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"));
        QCOMPARE(result.md5, std::string("d41d8cd98f00b204e9800998ecf8427e"));
    }
}

void TestFingerprint::fingerprint_of_several_blocks()
{
    // Blocks pass through the MD5 thread's buffers in turn: more blocks than buffers, a short
    // last one, and a second file, whose name is not valid UTF-8, on the same fingerprinter.
    Scratch scratch;
    // Kept across the calls below: anything left over from one file would spoil the digests of the
    // next.
    fingerprint::Fingerprinter fingerprinter;
    const QByteArray large = random_bytes(19 * 1048576 + 12345, 1);
    const QByteArray small = random_bytes(3000, 2);
    const fs::path first = scratch.root / "large.bin";
#ifdef _WIN32
    const QString second_name = QStringLiteral("petité.bin");
    const fs::path second = scratch.root / test_support::native_name(second_name.toUtf8());
#else
    const QString second_name = QStringLiteral("petit\uFFFD.bin");
    // The byte E9 opens a three-byte UTF-8 sequence, but a dot follows, so it decodes to one
    // U+FFFD in the expected name.
    const fs::path second = scratch.root / "petit\xE9.bin";
#endif
    write_file(first, large);
    write_file(second, small);

    // The order matters: the 3000-byte file comes after the large one, so its digests also show
    // that older, longer data in the buffers is not hashed again.
    for (const auto &[file, content] : {std::pair{first, large}, std::pair{second, small}}) {
        const fingerprint::Fingerprint result = fingerprinter.file(file);
        QCOMPARE(result.size, std::uint64_t(content.size()));
        QCOMPARE(QString::fromStdString(result.sha256),
                 hex_of(content, QCryptographicHash::Sha256));
        QCOMPARE(QString::fromStdString(result.md5), hex_of(content, QCryptographicHash::Md5));
    }
    QCOMPARE(fingerprinter.file(second).name, second_name);
#ifndef _WIN32
    // The window shows the byte as it is; the history keeps the name as above.
    QVERIFY(
        fingerprinter.file(second).text().startsWith(QStringLiteral("Fichier : petit\\xE9.bin\n")));
#endif
}

void TestFingerprint::fingerprint_refuses_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addRow("missing") << QStringLiteral("missing");
    QTest::addRow("folder") << QStringLiteral("folder");
#ifndef _WIN32
    QTest::addRow("named pipe") << QStringLiteral("fifo"); // no pipe in a Windows folder
#endif
    QTest::addRow("unreadable") << QStringLiteral("unreadable");
#ifndef _WIN32
    QTest::addRow("mode 000") << QStringLiteral("mode 000"); // Windows has no such modes
#endif
}

void TestFingerprint::fingerprint_refuses()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    // For "missing" no branch below applies: x is not created and the path leads nowhere.
    fs::path file = folder_path(dir) / "x";
    if (kind == u"folder") {
        fs::create_directory(file);
    } else if (kind == u"fifo") {
#ifndef _WIN32
        // A pipe with no writer: opening or reading it for real would wait for ever.
        QCOMPARE(::mkfifo(file.c_str(), 0600), 0);
#endif
    } else if (kind == u"unreadable") {
        const auto unreadable = unreadable_file();
        if (!unreadable)
            QSKIP("no file that cannot be read on this system");
        file = *unreadable;
    } else if (kind == u"mode 000") {
        // Written before its rights are removed, since afterwards an ordinary user could not open
        // it for writing. The folder is opened to others so that the file's own mode is what
        // refuses the read.
        write_file(file, "secret");
        test_support::open_to_others(folder_path(dir));
        fs::permissions(file, fs::perms::none);
        // As root (CI), the attempt runs without root's rights.
        QVERIFY(test_support::as_unprivileged([&file] {
            // The lambda answers with a bool: true for std::system_error, false when the
            // fingerprint succeeds. An exception of another type is not taken for a refusal.
            try {
                fingerprint::fingerprint(file);
            } catch (const std::system_error &) {
                return true;
            }
            return false;
        }));
        // The check is done. Going on to the last line would repeat the attempt with the test's
        // own rights, and root can read a file of mode 000.
        return;
    }
    // Shared by the other kinds: the refusal has to be an exception, not a fingerprint of nothing.
    QVERIFY_THROWS_EXCEPTION(std::system_error, fingerprint::fingerprint(file));
}

void TestFingerprint::group_digits_data()
{
    QTest::addColumn<std::uint64_t>("number");
    QTest::addColumn<QString>("text");
    QTest::addRow("zero") << std::uint64_t(0) << QStringLiteral("0");
    QTest::addRow("three digits") << std::uint64_t(999) << QStringLiteral("999");
    QTest::addRow("four digits") << std::uint64_t(1000) << QStringLiteral("1,000");
    QTest::addRow("one mebibyte") << std::uint64_t(1048576) << QStringLiteral("1,048,576");
    // The digit count is a multiple of three: no comma may come before the first group.
    QTest::addRow("six digits") << std::uint64_t(123456) << QStringLiteral("123,456");
    // 2^64 - 1 has 20 digits, so the first group holds two, and the value would not survive a
    // signed 64-bit type.
    QTest::addRow("largest") << std::numeric_limits<std::uint64_t>::max()
                             << QStringLiteral("18,446,744,073,709,551,615");
}

void TestFingerprint::group_digits()
{
    QFETCH(std::uint64_t, number);
    QFETCH(QString, text);
    QCOMPARE(fingerprint::group_digits(number), text);
}

void TestFingerprint::fingerprint_counts_and_stops()
{
    constexpr std::uint64_t MIB = 1024 * 1024;
    QTemporaryDir dir;
    const fs::path small = folder_path(dir) / "small.bin";
    const fs::path big = folder_path(dir) / "big.bin";
    // 3 MiB + 5 = 3,145,733 bytes: three whole blocks and a tail of 5, which must be counted as 5
    // and not as a block.
    write_file(small, QByteArray(qsizetype(3 * MIB + 5), 'x'));
    write_file(big, QByteArray(qsizetype(16 * MIB), 'y'));

    // Run to its end: every byte counted, with the file's size as the total.
    task::Control counted;
    fingerprint::fingerprint(small, &counted);
    QCOMPARE(counted.snapshot().bytes, 3 * MIB + 5);
    QCOMPARE(counted.snapshot().total_bytes, std::optional<std::uint64_t>(3 * MIB + 5));

    // Stopped at its first count: task::Stopped before the next block, the file closed.
    task::Control control;
    bool open_while_counting = false;
    task::Control::set_observer([&](const task::Control &seen) {
        // The observer is set for the class, not for one object, so other controls are passed
        // over. Once the stop is requested it does nothing more, which keeps the value noted at
        // the first count.
        if (&seen != &control || control.stop_requested())
            return;
        // Sampled before stop(), while the fingerprint is still under way. Without this the last
        // check would also pass for a file that was not open in the first place.
        open_while_counting = test_support::held_open(big);
        control.stop();
    });
    QVERIFY_THROWS_EXCEPTION(task::Stopped, fingerprint::fingerprint(big, &control));
    // The observer holds references to this function's locals, so it must not outlive them.
    task::Control::set_observer({});
    QVERIFY(open_while_counting);
    // Of 16 MiB, at most two blocks may be counted: the one that triggered the stop and one more.
    QVERIFY(control.snapshot().bytes <= 2 * MIB);
    // The exception left the function midway; the file must be closed on that path too.
    QVERIFY(!test_support::held_open(big));
}

QTEST_GUILESS_MAIN(TestFingerprint)
#include "test_fingerprint.moc"
