/*
 * Checks the comparison of two folder trees and the texts made from it. For the comparison tests,
 * init() makes empty folders A and B, the test fills them, work() scans both and returns a
 * Comparison, and outline() turns its rows into "state rel" lines compared in order. summarize()
 * then derives totals from the rows and the two scans' error counts. Some tests repeat this for
 * each walk method named in a data table. The size, date and reveal command tests only turn table
 * values into text or arguments, with the platform passed in where it matters.
 */
#include "common/paths.h"
#include "common/task_control.h"
#include "fixtures.h"
#include "platform/file_manager.h"
#include "tools/files/compare/folder_compare_engine.h"
#include "walk_methods.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using test_support::write_file;
using namespace folder_compare;

namespace {

// "state rel" of every row, in order.
QStringList outline(const Comparison &comparison)
{
    QStringList lines;
    for (const ComparisonRow &row : comparison.rows)
        lines.append(state_text(row.state) + u' ' + row.rel);
    return lines;
}

} // namespace

// Qt Test calls init() and cleanup() around each run of a test, data rows included, so a row does
// not see files left by the one before it.
class TestFolderCompare : public QObject
{
    Q_OBJECT

    std::unique_ptr<test_support::Scratch> dir;
    // Built from dir at each call, so a() and b() are valid only between init() and cleanup().
    fs::path a() const { return dir->root / "A"; }
    fs::path b() const { return dir->root / "B"; }

private slots:
    void init()
    {
        // The scratch folder must exist before a() and b() are used. If a check fails in init(),
        // Qt Test does not run the test itself.
        dir = std::make_unique<test_support::Scratch>();
        QVERIFY(dir->dir.isValid());
        fs::create_directory(a());
        fs::create_directory(b());
    }
    void cleanup() { dir.reset(); }

    // The table supplies the "method" column that the test fetches, so the same tree must give the
    // same rows by each walk method.
    void every_state_data() { test_support::add_walk_methods(); }
    void every_state()
    {
        QFETCH(tree::WalkMethod, method);
        for (const fs::path &side : {a(), b()}) {
            write_file(side / "same.txt", "abc");
            write_file(side / "empty.txt", "");
            write_file(side / "sub/deep.txt", "deep");
        }
        // "abc" and "abd" have equal sizes, so reading them is what tells them apart; resized.txt
        // already differs by size, 2 bytes against 3.
        write_file(a() / "changed.txt", "abc");
        write_file(b() / "changed.txt", "abd");
        write_file(a() / "resized.txt", "ab");
        write_file(b() / "resized.txt", "abc");
        write_file(a() / "only_a.txt", "a");
        write_file(b() / "only_b.txt", "b");
        // The folder is missing from A but holds a file, so it shows up through that file's row,
        // while empty_only_a leaves no trace.
        write_file(b() / "empty_only_b/keep", "");
        fs::create_directory(a() / "empty_only_a"); // a folder is no row
        const Comparison result = work(a(), b(), method);
        // The order is checked along with the states: empty.txt comes before empty_only_b/keep
        // because '.' (2E) sorts below '_' (5F).
        QCOMPARE(outline(result), QStringList({
                                      QStringLiteral("Différent changed.txt"),
                                      QStringLiteral("Identique empty.txt"),
                                      QStringLiteral("Seulement dans B empty_only_b/keep"),
                                      QStringLiteral("Seulement dans A only_a.txt"),
                                      QStringLiteral("Seulement dans B only_b.txt"),
                                      QStringLiteral("Différent resized.txt"),
                                      QStringLiteral("Identique same.txt"),
                                      QStringLiteral("Identique sub/deep.txt"),
                                  }));
        QCOMPARE(result.errors_a, 0);
        QCOMPARE(result.errors_b, 0);
        const Summary counts = summarize(result.rows, result.errors_a, result.errors_b);
        // The 8 rows fall into two counts. Identical are empty.txt, same.txt and sub/deep.txt; the
        // 5 different ones are changed.txt, resized.txt and the three files found on one side
        // only.
        QCOMPARE(counts.identical, 3);
        QCOMPARE(counts.different, 5);
        QCOMPARE(counts.errors, 0);

        // The indexes below follow the order checked above: 3 is only_a.txt, 7 is sub/deep.txt, 1
        // is empty.txt.
        const ComparisonRow &only_a = result.rows[3];
        QCOMPARE(only_a.a_path,
                 std::optional<platform::NativeString>((a() / "only_a.txt").native()));
        QCOMPARE(only_a.a_size, std::optional<std::uint64_t>(1));
        QVERIFY(only_a.a_date.has_value());
        // The side without the file has no path, size or date, rather than empty or zero values.
        QVERIFY(!only_a.b_path && !only_a.b_size && !only_a.b_date);
        const ComparisonRow &deep = result.rows[7];
        QCOMPARE(deep.a_path,
                 std::optional<platform::NativeString>((a() / "sub" / "deep.txt").native()));
        QCOMPARE(deep.b_path,
                 std::optional<platform::NativeString>((b() / "sub" / "deep.txt").native()));
        QCOMPARE(deep.b_size, std::optional<std::uint64_t>(4));
        // A size of 0 is a present value and must not be confused with an absent one.
        QCOMPARE(result.rows[1].a_size, std::optional<std::uint64_t>(0));
    }

    // Enough files for both scans and two content comparisons at once. The files are made from
    // the last row to the first, so that their order on disk runs against the rows' order; each
    // row's state and paths are still its own, in the rows' order, and the progress counts every
    // entry and every byte once.
    void many_files_data() { test_support::add_walk_methods(); }
    void many_files()
    {
        QFETCH(tree::WalkMethod, method);
        QStringList expected;
        std::uint64_t entries = 0, bytes = 0;
        for (int i = 599; i >= 0; --i) {
            char name[32];
            // The zero-padded number makes the order of the names the order of the numbers: 105
            // gives d1/f105.bin, which follows d1/f104.bin.
            std::snprintf(name, sizeof name, "d%d/f%03d.bin", i / 100, i);
            // The number's digits three times over: 105 gives "105105105", 9 bytes.
            const QByteArray content = QByteArray::number(i).repeated(3);
            QString state;
            switch (i % 5) {
            case 0:
                write_file(a() / name, content);
                // For 105, B holds "1o51o51o5": still 9 bytes, so only the contents differ. For
                // 115 there is no zero to replace and both files are equal.
                write_file(b() / name, QByteArray(content).replace('0', 'o'));
                // Same size; a different byte where the number holds a zero.
                state = content.contains('0') ? QStringLiteral("Différent")
                                              : QStringLiteral("Identique");
                break;
            case 1:
                write_file(a() / name, content);
                // One byte longer than A's file, so the sizes settle it and neither file's bytes
                // enter the count.
                write_file(b() / name, content + 'x');
                state = QStringLiteral("Différent");
                break;
            case 2:
                write_file(a() / name, content);
                state = QStringLiteral("Seulement dans A");
                break;
            case 3:
                write_file(b() / name, content);
                state = QStringLiteral("Seulement dans B");
                break;
            default:
                write_file(a() / name, content);
                write_file(b() / name, content);
                state = QStringLiteral("Identique");
                break;
            }
            // Only pairs of equal size are read, and both files in full: 105 adds 2 x 9 = 18
            // bytes. Files on one side and pairs of different sizes add none.
            if (i % 5 == 0 || i % 5 == 4)
                bytes += 2 * std::uint64_t(content.size());
            // A file on one side counts once, a pair twice. Five consecutive numbers make 8
            // entries, so the 600 make 960; the folders d0 to d5 are not among them.
            entries += i % 5 == 2 || i % 5 == 3 ? 1 : 2;
            // The loop runs downwards, so prepending puts the expected lines in rising order.
            expected.prepend(state + u' ' + QString::fromLatin1(name));
        }
        task::Control control;
        const Comparison result = work(a(), b(), method, &control);
        QCOMPARE(outline(result), expected);
        for (const ComparisonRow &row : result.rows) {
            // rel is written with '/', while the native paths use the system's separator;
            // make_preferred() turns the one into the other on Windows.
            const platform::NativeString rel = fs::path(row.rel.toStdString()).make_preferred();
            if (row.a_path)
                QCOMPARE(*row.a_path, (a() / rel).native());
            if (row.b_path)
                QCOMPARE(*row.b_path, (b() / rel).native());
        }
        const task::Snapshot counted = control.snapshot();
        QCOMPARE(counted.files, entries);
        QCOMPARE(counted.bytes, bytes);
        // The total covers the bytes that have to be read, not the sizes of all the files, so it
        // ends up equal to the bytes counted.
        QCOMPARE(counted.total_bytes, std::optional<std::uint64_t>(bytes));
    }

    void empty_folders()
    {
        const Comparison result = work(a(), b());
        // Two empty folders make a valid comparison with nothing in it, not an error.
        QVERIFY(result.rows.empty());
        const Summary counts = summarize(result.rows, result.errors_a, result.errors_b);
        QCOMPARE(counts.identical + counts.different + counts.errors, 0);
    }

    // As root (CI), the comparison runs without root's rights.
    void unreadable_file()
    {
        // The two pairs differ in what they require: locked.txt has 3 bytes on both sides and must
        // be read, while locked_sized.txt has 3 and 4 and is settled without being opened.
        write_file(a() / "locked.txt", "abc");
        write_file(b() / "locked.txt", "abc");
        write_file(a() / "locked_sized.txt", "abc");
        write_file(b() / "locked_sized.txt", "abcd");
        // Gathered into one bool so that the same check can run directly or inside
        // as_unprivileged(). A row that could not be read counts among the different ones; the
        // summary's errors stay at 0, as both scans succeeded.
        const auto as_expected = [this] {
            const Comparison result = work(a(), b());
            const Summary counts = summarize(result.rows, result.errors_a, result.errors_b);
            return outline(result) == QStringList({QStringLiteral("Erreur de lecture locked.txt"),
                                                   QStringLiteral("Différent locked_sized.txt")}) &&
                   counts.different == 2 && counts.errors == 0;
        };
#ifdef _WIN32
        // Held open without sharing, as by a program that locks them.
        test_support::Unreadable locked(a() / "locked.txt");
        // Both locks last until the end of the function, so they are still held while
        // as_expected() runs.
        test_support::Unreadable locked_sized(a() / "locked_sized.txt");
        QVERIFY(as_expected());
#else
        // The folders are opened to others so that the modes set below on the two files are what
        // refuses the read. Files in B keep their rights.
        test_support::open_to_others(dir->root);
        for (const char *name : {"locked.txt", "locked_sized.txt"})
            fs::permissions(a() / name, fs::perms::none);
        QVERIFY(test_support::as_unprivileged(as_expected));
#endif
    }

    void links_data()
    {
        test_support::add_walk_methods();
    }
    void links()
    {
        QFETCH(tree::WalkMethod, method);
        // The same real file on both sides gives the one row expected; the two links exist in A
        // alone, so their effect shows in errors_a.
        write_file(a() / "sub/x.txt", "x");
        write_file(b() / "sub/x.txt", "x");
        if (!test_support::make_symlink(a() / "sub", a() / "to_sub", true))
            QSKIP(test_support::NO_SYMLINK);
        QVERIFY(test_support::make_symlink(a() / "nowhere", a() / "broken", false));
        const Comparison result = work(a(), b(), method);
        // The link to a folder adds nothing; the broken link is an error and no row.
        QCOMPARE(outline(result), QStringList({QStringLiteral("Identique sub/x.txt")}));
        // Just the broken link is counted: the link to a folder is passed over without being an
        // error.
        QCOMPARE(result.errors_a, 1);
        QCOMPARE(result.errors_b, 0);
        // Scan errors reach the summary through the two counts passed in, since no row stands for
        // them.
        QCOMPARE(summarize(result.rows, result.errors_a, result.errors_b).errors, 1);
    }

    void unlistable_folder()
    {
        write_file(a() / "locked/x.txt", "x");
        write_file(b() / "locked/x.txt", "x");
        write_file(b() / "y.txt", "y");
        // A folder that cannot be listed is passed over without an error, so B's copy of its file
        // looks like a file of B alone. y.txt exists only in B in either case, which is why the
        // same two rows are expected whether A/locked or the whole of A is closed.
        const auto only_b = [this] {
            const Comparison result = work(a(), b());
            return outline(result) == QStringList({QStringLiteral("Seulement dans B locked/x.txt"),
                                                   QStringLiteral("Seulement dans B y.txt")}) &&
                   result.errors_a + result.errors_b == 0;
        };
#ifdef _WIN32
        auto locked = std::make_unique<test_support::Unreadable>(a() / "locked");
        QVERIFY(only_b());
        // Released before the root is taken, so that the second check rests on the root's lock
        // alone.
        locked.reset();
        // The root itself.
        locked = std::make_unique<test_support::Unreadable>(a());
        // Kept in a variable and checked after the release: QVERIFY returns at once on failure,
        // and the folder would still be locked when cleanup() removes it.
        const bool root_refused = only_b();
        locked.reset();
        QVERIFY(root_refused);
#else
        test_support::open_to_others(dir->root);
        fs::permissions(a() / "locked", fs::perms::none);
        QVERIFY(test_support::as_unprivileged(only_b));
        // Has to come before the root is closed: without the right to pass through A, an ordinary
        // user could no longer reach A/locked to change it.
        fs::permissions(a() / "locked", fs::perms::owner_all);
        // The root itself.
        fs::permissions(a(), fs::perms::none);
        // The result waits in a variable until A has its rights back, since a failing QVERIFY
        // would leave cleanup() with a folder it may be unable to empty.
        const bool root_refused = test_support::as_unprivileged(only_b);
        fs::permissions(a(), fs::perms::owner_all);
        QVERIFY(root_refused);
#endif
    }

    void letter_case()
    {
        // Names are paired by their exact letters, whatever the system: Docs and docs give two
        // one-sided rows, not one identical pair. Both lower to the same text, and the row of A is
        // expected first.
        write_file(a() / "Docs/a.txt", "a");
        write_file(b() / "docs/a.txt", "a");
        const Comparison result = work(a(), b());
        QCOMPARE(result.rows.size(), std::size_t(2));
        QCOMPARE(result.rows[0].state, RowState::OnlyA);
        QCOMPARE(result.rows[1].state, RowState::OnlyB);
    }

    void code_point_order()
    {
        // U+1F600 lies above U+FF01 by code point, below it by UTF-16 unit.
        const QString high = QString::fromUcs4(U"\U0001F600.txt");
        // In UTF-16, U+1F600 is D83D DE00, and D83D is below FF01, so comparing QStrings directly
        // would put high before fullwidth. The order expected below is the reverse.
        const QString fullwidth = QString::fromUcs4(U"\uFF01.txt");
        for (const QString &name : {high, fullwidth})
            write_file(a() / test_support::native_name(name.toUtf8()), "x");
        // a.txt, a/x.txt, A/Y.txt, a_b.txt, ab.txt, B.txt
        for (const char *name : {"B.txt", "ab.txt", "a_b.txt", "A/Y.txt", "a/x.txt", "a.txt"})
            write_file(b() / name, "y");
        // The names in B differ at their second character: '.' (2E), '/' (2F), '_' (5F), 'b' (62).
        // '_' lies between the upper-case and lower-case letters, so a_b.txt before ab.txt, and
        // B.txt after both, hold for lower-cased keys.
        const Comparison result = work(a(), b());
        QStringList rels;
        for (const ComparisonRow &row : result.rows)
            rels.append(row.rel);
#ifdef _WIN32
        // Windows names are compared without letter case: "a" is the folder "A" made first.
        QCOMPARE(rels,
                 QStringList({QStringLiteral("a.txt"), QStringLiteral("A/x.txt"),
                              QStringLiteral("A/Y.txt"), QStringLiteral("a_b.txt"),
                              QStringLiteral("ab.txt"), QStringLiteral("B.txt"), fullwidth, high}));
#else
        QCOMPARE(rels,
                 QStringList({QStringLiteral("a.txt"), QStringLiteral("a/x.txt"),
                              QStringLiteral("A/Y.txt"), QStringLiteral("a_b.txt"),
                              QStringLiteral("ab.txt"), QStringLiteral("B.txt"), fullwidth, high}));
#endif
        // Full lower-case mapping: "İ" lowers to "i̇", so it sorts after "i" and before "j".
        using test_support::native_name;
        QVERIFY(sort_key(native_name("İ")) > sort_key(native_name("i")));
        QVERIFY(sort_key(native_name("İ")) < sort_key(native_name("j")));
        // The key equals the lower-cased name in UTF-8, accented letters included. Byte order in
        // UTF-8 is code point order, which is what the rows' order relies on.
        QCOMPARE(sort_key(native_name("ÉTÉ")), QString::fromUtf8("été").toStdString());
    }

#ifndef _WIN32
    // Pipes and names that are not UTF-8 are POSIX matters: a Windows folder holds no pipe and
    // takes its names in UTF-16.
    void special_entries()
    {
        // The same name on both sides makes a pair. Neither pipe has a writer, so opening one to
        // read it would block the test instead of failing it.
        QCOMPARE(::mkfifo((a() / "pipe").c_str(), 0644), 0);
        QCOMPARE(::mkfifo((b() / "pipe").c_str(), 0644), 0);
        // Both pipes have size 0: neither is opened, and the pair is unreadable.
        const Comparison result = work(a(), b());
        QCOMPARE(outline(result), QStringList({QStringLiteral("Erreur de lecture pipe")}));
    }

    void names_not_utf8()
    {
        // The byte E9 followed by a dot is not valid UTF-8, yet the pair must be found, read and
        // reported as identical.
        const std::string name = "caf\xe9.txt";
        write_file(a() / name, "same");
        write_file(b() / name, "same");
        // E8 is invalid in the same way, so this name is displayed exactly like the other. Two
        // rows are expected, which shows that files are paired by their native names and not by
        // the displayed text.
        write_file(b() / "caf\xe8.txt", "other");
        const Comparison result = work(a(), b());
        QCOMPARE(result.rows.size(), std::size_t(2));
        // The displayed names are equal, so the row is picked by its state and the test assumes
        // nothing about which comes first.
        const ComparisonRow &row =
            result.rows[0].state == RowState::Identical ? result.rows[0] : result.rows[1];
        QCOMPARE(row.rel, QString::fromUtf8("caf\xef\xbf\xbd.txt")); // U+FFFD for display
        QCOMPARE(*row.a_path, (a() / name).native());
        QCOMPARE(*row.b_path, (b() / name).native());
    }
#endif

    void folder_inside_folder()
    {
        // The B made by init() is not used here; the second folder is one inside A.
        fs::remove(b());
        const fs::path inner = a() / "inner";
        write_file(inner / "x.txt", "x");
        write_file(a() / "top.txt", "t");
        // x.txt is met twice, as inner/x.txt from A and as x.txt from inner. The relative names
        // differ, so one file on disk gives two one-sided rows.
        const Comparison result = work(a(), inner);
        QCOMPARE(outline(result), QStringList({QStringLiteral("Seulement dans A inner/x.txt"),
                                               QStringLiteral("Seulement dans A top.txt"),
                                               QStringLiteral("Seulement dans B x.txt")}));
    }

    void same_folder_data()
    {
        QTest::addColumn<QString>("other");
        // The platform is an argument, so the rule for Windows names can be checked on another
        // system.
        QTest::addColumn<platform::Os>("os");
        QTest::addColumn<bool>("same");
        QTest::addRow("itself") << QStringLiteral("A") << platform::Os::Other << true;
        QTest::addRow("through a link")
            << QStringLiteral("link_to_A") << platform::Os::Other << true;
        QTest::addRow("trailing separator") << QStringLiteral("A/") << platform::Os::Other << true;
        // B exists since init(), so the path can be followed through it and back to A.
        QTest::addRow("dot segments") << QStringLiteral("B/../A") << platform::Os::Other << true;
        QTest::addRow("another folder") << QStringLiteral("B") << platform::Os::Other << false;
        QTest::addRow("letter case") << QStringLiteral("a") << platform::Os::Other << false;
        // Where the disk tells letter case apart there is no folder "a", so here the match has to
        // come from comparing the names without case.
        QTest::addRow("letter case on Windows")
            << QStringLiteral("a") << platform::Os::Windows << true;
    }
    void same_folder()
    {
        QFETCH(QString, other);
        QFETCH(platform::Os, os);
        QFETCH(bool, same);
        const fs::path root = dir->root;
        // The link is tried for every row, but a system that refuses links skips only the row that
        // needs it.
        if (!test_support::make_symlink(a(), root / "link_to_A", true) &&
            other == QStringLiteral("link_to_A"))
            QSKIP(test_support::NO_SYMLINK);
        QCOMPARE(folder_compare::same_folder(a(), root / other.toStdString(), os), same);
    }

    void size_text_data()
    {
        QTest::addColumn<qint64>("bytes"); // -1: absent
        QTest::addColumn<QString>("text");
        // Powers of two are exact in a double, so the casts below lose nothing; the largest,
        // 1024^6 = 2^60, still fits in a qint64.
        const double tera = std::pow(1024.0, 4);
        QTest::addRow("absent") << qint64(-1) << QStringLiteral("—");
        QTest::addRow("zero") << qint64(0) << QStringLiteral("0 o");
        QTest::addRow("1023") << qint64(1023) << QStringLiteral("1023 o");
        QTest::addRow("1024") << qint64(1024) << QStringLiteral("1.0 Ko");
        QTest::addRow("1536") << qint64(1536) << QStringLiteral("1.5 Ko");
        // Exact ties go to the even tenth: 1.25 and 1.75 Ko, 2.25 Mo.
        QTest::addRow("tie down") << qint64(1280) << QStringLiteral("1.2 Ko");
        QTest::addRow("tie up") << qint64(1792) << QStringLiteral("1.8 Ko");
        QTest::addRow("tie in Mo") << qint64(2359296) << QStringLiteral("2.2 Mo");
        // 1281 / 1024 is about 1.25098: no longer a tie, so it rounds up where 1280 went down.
        QTest::addRow("just above a tie") << qint64(1281) << QStringLiteral("1.3 Ko");
        // The unit is chosen before rounding: 1048575 is below 1 Mo, so it stays in Ko, where
        // 1023.999 rounds to 1024.0.
        QTest::addRow("just below a mebibyte") << qint64(1048575) << QStringLiteral("1024.0 Ko");
        QTest::addRow("a mebibyte") << qint64(1048576) << QStringLiteral("1.0 Mo");
        QTest::addRow("1024^4") << qint64(tera) << QStringLiteral("1.0 To");
        // To is the last unit: larger sizes keep it and the number grows.
        QTest::addRow("1024^5") << qint64(tera * 1024) << QStringLiteral("1024.0 To");
        QTest::addRow("1024^6") << qint64(tera * 1024 * 1024) << QStringLiteral("1048576.0 To");
    }
    void size_text()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
        // The column holds plain integers, so a negative one stands for an absent size; 0 must
        // still go through as a size.
        const auto value = bytes < 0 ? std::nullopt : std::optional<std::uint64_t>(bytes);
        QCOMPARE(format_size(value), text);
    }

    void date_text_data()
    {
        QTest::addColumn<double>("seconds"); // NaN: absent
        QTest::addColumn<QString>("text");
        // The tests run with TZ=Europe/Paris.
        const double march =
            double(QDateTime(QDate(2024, 3, 5), QTime(14, 7, 59)).toSecsSinceEpoch());
        const double summer =
            double(QDateTime(QDate(2023, 7, 14), QTime(9, 5, 0)).toSecsSinceEpoch());
        // NaN marks an absent date in the table, leaving negative numbers free for dates before
        // 1970.
        QTest::addRow("absent") << std::nan("") << QStringLiteral("—");
        // 14:07:59.9 must read 14:07: rounding to the nearest second would show 14:08.
        QTest::addRow("seconds dropped") << march + 0.9 << QStringLiteral("05/03/2024 14:07");
        // Paris is two hours ahead of UTC in July and one in March, so a fixed offset would fail
        // one of the two rows.
        QTest::addRow("summer time") << summer << QStringLiteral("14/07/2023 09:05");
#ifdef _WIN32
        // Windows' local time starts in 1970.
        QTest::addRow("before 1970") << -1.5 << QStringLiteral("—");
#else
        // 1.5 seconds before 1970 in UTC is 23:59:58.5 on 31 December; Paris, one hour ahead, was
        // already at 00:59 on 1 January.
        QTest::addRow("before 1970") << -1.5 << QStringLiteral("01/01/1970 00:59");
#endif
        // Finite, but far too large for a 64-bit count of seconds; it must give the dash and not a
        // converted number.
        QTest::addRow("beyond any calendar") << 1e300 << QStringLiteral("—");
        QTest::addRow("infinite") << HUGE_VAL << QStringLiteral("—");
    }
    void date_text()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
        // NaN is not equal even to itself, so it takes isnan() to recognise the absent date.
        const auto value = std::isnan(seconds) ? std::nullopt : std::optional<double>(seconds);
        QCOMPARE(format_date(value), text);
    }

    void reveal_command_data()
    {
        QTest::addColumn<platform::Os>("os");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("arguments");
        using platform::Os;
        QTest::addRow("windows") << Os::Windows << QStringLiteral("C:\\Docs\\a b.txt")
                                 << QStringList({QStringLiteral("D:\\Win\\explorer.exe"),
                                                 QStringLiteral("/select,"),
                                                 QStringLiteral("C:\\Docs\\a b.txt")});
        // The path is an argument of its own after "/select,", so a comma in the name is passed on
        // unchanged.
        QTest::addRow("windows, comma")
            << Os::Windows << QStringLiteral("C:\\d\\a,b.txt")
            << QStringList({QStringLiteral("D:\\Win\\explorer.exe"), QStringLiteral("/select,"),
                            QStringLiteral("C:\\d\\a,b.txt")});
        // A relative path that begins with '-' gets ".\" in front, so that it cannot be taken for
        // an option; the macOS and other rows do the same with "./".
        QTest::addRow("windows, relative")
            << Os::Windows << QStringLiteral("-x\\a.txt")
            << QStringList({QStringLiteral("D:\\Win\\explorer.exe"), QStringLiteral("/select,"),
                            QStringLiteral(".\\-x\\a.txt")});
        QTest::addRow("macos") << Os::MacOS << QStringLiteral("/Users/me/a.txt")
                               << QStringList({QStringLiteral("open"), QStringLiteral("-R"),
                                               QStringLiteral("/Users/me/a.txt")});
        QTest::addRow("macos, relative")
            << Os::MacOS << QStringLiteral("-x/a.txt")
            << QStringList(
                   {QStringLiteral("open"), QStringLiteral("-R"), QStringLiteral("./-x/a.txt")});
        // Here the folder that holds the file is opened, so the file's own name does not appear in
        // the arguments.
        QTest::addRow("other") << Os::Other << QStringLiteral("/home/me/d/a.txt")
                               << QStringList(
                                      {QStringLiteral("xdg-open"), QStringLiteral("/home/me/d")});
        QTest::addRow("other, relative")
            << Os::Other << QStringLiteral("-x/a.txt")
            << QStringList({QStringLiteral("xdg-open"), QStringLiteral("./-x")});
        // A bare name has an empty parent path, which would leave xdg-open without a folder; "."
        // takes its place.
        QTest::addRow("other, bare name")
            << Os::Other << QStringLiteral("a.txt")
            << QStringList({QStringLiteral("xdg-open"), QStringLiteral(".")});
        // The parent of a file at the root is the root itself, and its separator must be kept.
        QTest::addRow("other, at the root")
            << Os::Other << QStringLiteral("/a.txt")
            << QStringList({QStringLiteral("xdg-open"), QStringLiteral("/")});
    }
    void reveal_command()
    {
        QFETCH(platform::Os, os);
        QFETCH(QString, file);
        QFETCH(QStringList, arguments);
        // Windows in another folder than usual: the explorer started is the one in it.
        const platform::SystemFolders folders{paths::from_text(QStringLiteral("D:\\Win\\System32")),
                                              paths::from_text(QStringLiteral("D:\\Win")),
                                              {}};
        QStringList got;
        // paths::from_text() and native_text() convert to and from the system's own path text, so
        // one table of QStrings serves on all platforms.
        for (const auto &argument : platform::reveal_command(paths::from_text(file), os, folders))
            got.append(test_support::native_text(argument));
        QCOMPARE(got, arguments);
    }

#ifndef _WIN32
    // The folder's name must reach the command byte for byte. Passing it through a QString would
    // turn E9 into U+FFFD and name another folder.
    void reveal_keeps_native_bytes()
    {
        const fs::path file = "/tmp/caf\xe9/x\xff.txt";
        const auto arguments = platform::reveal_command(file, platform::Os::Other);
        QCOMPARE(arguments.back(), std::string("/tmp/caf\xe9"));
    }
#endif
};

// Runs the tests without a GUI application. The moc file is included after it because the Q_OBJECT
// class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestFolderCompare)
#include "test_folder_compare.moc"
