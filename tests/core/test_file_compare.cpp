// The comparison of two files: the verdict, and what is read to reach it.
#include "fixtures.h"
#include "tools/files/compare/file_compare.h"

#include <QTemporaryDir>
#include <QTest>

#include <filesystem>

namespace fs = std::filesystem;

using test_support::folder_path;
using test_support::random_bytes;
using test_support::Scratch;
using test_support::unreadable_file;
using test_support::write_file;

// compare_files() runs here either with its default digest on real contents, or with a lambda as
// third argument that notes the paths it is handed, which shows what the verdict alone cannot.
class TestFileCompare : public QObject
{
    Q_OBJECT

private slots:
    void verdict_data();
    void verdict();
    void different_sizes_read_nothing();
    void equal_sizes_digest_a_then_b();
    void unreadable_content_fails();
};

void TestFileCompare::verdict_data()
{
    QTest::addColumn<QByteArray>("a");
    QTest::addColumn<QByteArray>("b"); // nothing: A named twice
    QTest::addColumn<bool>("identical");
    // 2 MiB + 5 = 2,097,157 bytes, so the last byte lies beyond two whole mebibytes: a read that
    // dropped a short tail would miss the change in last_changed.
    const QByteArray content = random_bytes(2 * 1048576 + 5, 3);
    QByteArray last_changed = content;
    // XOR with 1 flips the lowest bit, so the byte differs whatever random_bytes() put there, and
    // the size stays equal.
    last_changed[last_changed.size() - 1] = char(last_changed.back() ^ 1);
    QTest::addRow("same file twice") << content << QByteArray() << true;
    // QByteArray("") is empty but not null, so verdict() writes a second file instead of naming A
    // twice.
    QTest::addRow("two empty files") << QByteArray("") << QByteArray("") << true;
    QTest::addRow("equal contents") << content << content << true;
    QTest::addRow("last byte differs") << content << last_changed << false;
    QTest::addRow("first byte differs") << QByteArray("abc") << QByteArray("xbc") << false;
    QTest::addRow("different sizes") << QByteArray("a") << QByteArray("ab") << false;
}

void TestFileCompare::verdict()
{
    QFETCH(QByteArray, a);
    QFETCH(QByteArray, b);
    QFETCH(bool, identical);
    Scratch scratch;
    // Names that are not valid UTF-8 are read like any other.
    const fs::path file_a = scratch.root / "a\xE9.bin";
    const fs::path file_b = scratch.root / "b\xFF.bin";
    write_file(file_a, a);
    if (!b.isNull())
        write_file(file_b, b);
    const auto verdict = files::compare_files(file_a, b.isNull() ? file_a : file_b);
    QCOMPARE(verdict, identical ? files::Verdict::Identical : files::Verdict::Different);
}

void TestFileCompare::different_sizes_read_nothing()
{
    QTemporaryDir dir;
    const fs::path one = folder_path(dir) / "one";
    const fs::path two = folder_path(dir) / "two";
    write_file(one, "1");
    write_file(two, "22");
    std::vector<fs::path> digested;
    // The digest is the same for both files: a verdict drawn from digests would be Identical, so
    // Different has to come from the sizes, 1 and 2 bytes.
    const files::FileDigest recording = [&digested](const fs::path &file) {
        digested.push_back(file);
        return std::string(64, '0');
    };
    QCOMPARE(files::compare_files(one, two, recording), files::Verdict::Different);
    QVERIFY(digested.empty());

    // A file that cannot be read is never opened when the sizes already differ.
    const auto unreadable = unreadable_file();
    if (!unreadable)
        QSKIP("no file that cannot be read on this system");
    // Tried on both sides, since opening either file early would throw here.
    QCOMPARE(files::compare_files(*unreadable, one), files::Verdict::Different);
    QCOMPARE(files::compare_files(two, *unreadable), files::Verdict::Different);
}

void TestFileCompare::equal_sizes_digest_a_then_b()
{
    QTemporaryDir dir;
    const fs::path a = folder_path(dir) / "a";
    const fs::path b = folder_path(dir) / "b";
    write_file(a, "same");
    write_file(b, "size");
    std::vector<fs::path> digested;
    // "same" and "size" are both 4 bytes long, so the sizes settle nothing and the digests are
    // asked for.
    const files::FileDigest colliding = [&digested](const fs::path &file) {
        digested.push_back(file);
        return std::string(64, '0');
    };
    // Equal digests are taken as equal contents: the verdict follows the digests alone.
    QCOMPARE(files::compare_files(a, b, colliding), files::Verdict::Identical);
    QCOMPARE(digested, (std::vector<fs::path>{a, b}));
}

void TestFileCompare::unreadable_content_fails()
{
    const auto unreadable = unreadable_file();
    if (!unreadable)
        QSKIP("no file that cannot be read on this system");
    QTemporaryDir dir;
    // The unreadable file has to meet a file of its own size, here 0: with different sizes the
    // verdict would be Different without an attempt to open it.
    const fs::path empty = folder_path(dir) / "empty";
    write_file(empty, "");
    QVERIFY_THROWS_EXCEPTION(std::system_error, files::compare_files(empty, *unreadable));
    // A missing file is an error too, not a difference. The macro also accepts classes derived
    // from std::system_error, such as fs::filesystem_error.
    QVERIFY_THROWS_EXCEPTION(std::system_error,
                             files::compare_files(folder_path(dir) / "gone", empty));
}

QTEST_GUILESS_MAIN(TestFileCompare)
#include "test_file_compare.moc"
