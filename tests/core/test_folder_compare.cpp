#include "common/paths.h"
#include "fixtures.h"
#include "platform/file_manager.h"
#include "tools/files/folder_compare_engine.h"

#include <QDateTime>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <fstream>
#include <memory>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using namespace folder_compare;

Q_DECLARE_METATYPE(files::WalkMethod)
Q_DECLARE_METATYPE(platform::Os)

namespace {

void write(const fs::path &file, const std::string &bytes)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << bytes;
}

// "state rel" of every row, in order.
QStringList outline(const Comparison &comparison)
{
    QStringList lines;
    for (const ComparisonRow &row : comparison.rows)
        lines.append(row.state + u' ' + row.rel);
    return lines;
}

} // namespace

class TestFolderCompare : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> dir;
    fs::path a() const { return test_support::folder_path(*dir) / "A"; }
    fs::path b() const { return test_support::folder_path(*dir) / "B"; }

    static void methods()
    {
        QTest::addColumn<files::WalkMethod>("method");
#ifdef _WIN32
        QTest::addRow("windows walk") << files::WalkMethod::Windows;
#else
        QTest::addRow("posix walk") << files::WalkMethod::Posix;
#endif
        QTest::addRow("portable walk") << files::WalkMethod::Portable;
    }

private slots:
    void init()
    {
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
        fs::create_directory(a());
        fs::create_directory(b());
    }
    void cleanup()
    {
        // Qt cannot name the files whose names are not UTF-8: remove them by their bytes.
        std::error_code ignored;
        fs::remove_all(test_support::folder_path(*dir), ignored);
        dir.reset();
    }

    void every_state_data()
    {
        methods();
    }
    void every_state()
    {
        QFETCH(files::WalkMethod, method);
        for (const fs::path &side : {a(), b()}) {
            write(side / "same.txt", "abc");
            write(side / "empty.txt", "");
            write(side / "sub/deep.txt", "deep");
        }
        write(a() / "changed.txt", "abc");
        write(b() / "changed.txt", "abd");
        write(a() / "resized.txt", "ab");
        write(b() / "resized.txt", "abc");
        write(a() / "only_a.txt", "a");
        write(b() / "only_b.txt", "b");
        write(b() / "empty_only_b/keep", "");
        fs::create_directory(a() / "empty_only_a"); // a folder is no row
        const Comparison result = work(a(), b(), method);
        QCOMPARE(outline(result), QStringList({
                                      "Différent changed.txt",
                                      "Identique empty.txt",
                                      "Seulement dans B empty_only_b/keep",
                                      "Seulement dans A only_a.txt",
                                      "Seulement dans B only_b.txt",
                                      "Différent resized.txt",
                                      "Identique same.txt",
                                      "Identique sub/deep.txt",
                                  }));
        QCOMPARE(result.errors_a, 0);
        QCOMPARE(result.errors_b, 0);
        const Summary counts = summarize(result.rows, result.errors_a, result.errors_b);
        QCOMPARE(counts.identical, 3);
        QCOMPARE(counts.different, 5);
        QCOMPARE(counts.errors, 0);

        const ComparisonRow &only_a = result.rows[3];
        QCOMPARE(only_a.a_path, std::optional<NativePath>((a() / "only_a.txt").native()));
        QCOMPARE(only_a.a_size, std::optional<std::uint64_t>(1));
        QVERIFY(only_a.a_date.has_value());
        QVERIFY(!only_a.b_path && !only_a.b_size && !only_a.b_date);
        const ComparisonRow &deep = result.rows[7];
        QCOMPARE(deep.a_path, std::optional<NativePath>((a() / "sub" / "deep.txt").native()));
        QCOMPARE(deep.b_path, std::optional<NativePath>((b() / "sub" / "deep.txt").native()));
        QCOMPARE(deep.b_size, std::optional<std::uint64_t>(4));
        QCOMPARE(result.rows[1].a_size, std::optional<std::uint64_t>(0));
    }

    void empty_folders()
    {
        const Comparison result = work(a(), b());
        QVERIFY(result.rows.empty());
        const Summary counts = summarize(result.rows, result.errors_a, result.errors_b);
        QCOMPARE(counts.identical + counts.different + counts.errors, 0);
    }

    void unreadable_file()
    {
        write(a() / "locked.txt", "abc");
        write(b() / "locked.txt", "abc");
        write(a() / "locked_sized.txt", "abc");
        write(b() / "locked_sized.txt", "abcd");
        test_support::Unreadable locked(a() / "locked.txt");
        test_support::Unreadable locked_sized(a() / "locked_sized.txt");
        if (!locked.effective())
            QSKIP("root reads a file of mode 000");
        const Comparison result = work(a(), b());
        QCOMPARE(outline(result),
                 QStringList({"Erreur de lecture locked.txt", "Différent locked_sized.txt"}));
        const Summary counts = summarize(result.rows, result.errors_a, result.errors_b);
        QCOMPARE(counts.different, 2);
        QCOMPARE(counts.errors, 0);
    }

    void links_data()
    {
        methods();
    }
    void links()
    {
        QFETCH(files::WalkMethod, method);
        write(a() / "sub/x.txt", "x");
        write(b() / "sub/x.txt", "x");
        if (!test_support::make_symlink(a() / "sub", a() / "to_sub", true))
            QSKIP(test_support::NO_SYMLINK);
        QVERIFY(test_support::make_symlink(a() / "nowhere", a() / "broken", false));
        const Comparison result = work(a(), b(), method);
        // The link to a folder adds nothing; the broken link is an error and no row.
        QCOMPARE(outline(result), QStringList({"Identique sub/x.txt"}));
        QCOMPARE(result.errors_a, 1);
        QCOMPARE(result.errors_b, 0);
        QCOMPARE(summarize(result.rows, result.errors_a, result.errors_b).errors, 1);
    }

    void unlistable_folder()
    {
        write(a() / "locked/x.txt", "x");
        write(b() / "locked/x.txt", "x");
        write(b() / "y.txt", "y");
        auto locked = std::make_unique<test_support::Unreadable>(a() / "locked");
        if (!locked->effective())
            QSKIP("root lists a folder of mode 000");
        Comparison result = work(a(), b());
        QCOMPARE(outline(result),
                 QStringList({"Seulement dans B locked/x.txt", "Seulement dans B y.txt"}));
        QCOMPARE(result.errors_a + result.errors_b, 0);
        locked.reset();
        // The root itself.
        locked = std::make_unique<test_support::Unreadable>(a());
        result = work(a(), b());
        locked.reset();
        QCOMPARE(outline(result),
                 QStringList({"Seulement dans B locked/x.txt", "Seulement dans B y.txt"}));
        QCOMPARE(result.errors_a + result.errors_b, 0);
    }

    void letter_case()
    {
        write(a() / "Docs/a.txt", "a");
        write(b() / "docs/a.txt", "a");
        const Comparison result = work(a(), b());
        QCOMPARE(result.rows.size(), std::size_t(2));
        QStringList states{result.rows[0].state, result.rows[1].state};
        states.sort();
        QCOMPARE(states, QStringList({ONLY_A, ONLY_B}));
    }

    void code_point_order()
    {
        // U+1F600 lies above U+FF01 by code point, below it by UTF-16 unit.
        const QString high = QString::fromUcs4(U"\U0001F600.txt");
        const QString fullwidth = QString::fromUcs4(U"\uFF01.txt");
        for (const QString &name : {high, fullwidth})
            write(a() / test_support::native_name(name.toUtf8()), "x");
        // a.txt, a/x.txt, A/Y.txt, a_b.txt, ab.txt, B.txt
        for (const char *name : {"B.txt", "ab.txt", "a_b.txt", "A/Y.txt", "a/x.txt", "a.txt"})
            write(b() / name, "y");
        const Comparison result = work(a(), b());
        QStringList rels;
        for (const ComparisonRow &row : result.rows)
            rels.append(row.rel);
#ifdef _WIN32
        // Windows names are compared without letter case: "a" is the folder "A" made first.
        QCOMPARE(rels, QStringList({"a.txt", "A/x.txt", "A/Y.txt", "a_b.txt", "ab.txt", "B.txt",
                                    fullwidth, high}));
#else
        QCOMPARE(rels, QStringList({"a.txt", "a/x.txt", "A/Y.txt", "a_b.txt", "ab.txt", "B.txt",
                                    fullwidth, high}));
#endif
        // Full lower-case mapping: "İ" lowers to "i̇", so it sorts after "i" and before "j".
        using test_support::native_name;
        QVERIFY(sort_key(native_name("İ")) > sort_key(native_name("i")));
        QVERIFY(sort_key(native_name("İ")) < sort_key(native_name("j")));
        QCOMPARE(sort_key(native_name("ÉTÉ")), QString::fromUtf8("été").toStdString());
    }

#ifndef _WIN32
    // Pipes and names that are not UTF-8 are POSIX matters: a Windows folder holds no pipe and
    // takes its names in UTF-16.
    void special_entries()
    {
        QCOMPARE(::mkfifo((a() / "pipe").c_str(), 0644), 0);
        QCOMPARE(::mkfifo((b() / "pipe").c_str(), 0644), 0);
        // Both pipes have size 0: neither is opened, and the pair is unreadable.
        const Comparison result = work(a(), b());
        QCOMPARE(outline(result), QStringList({"Erreur de lecture pipe"}));
    }

    void names_not_utf8()
    {
        const std::string name = "caf\xe9.txt";
        write(a() / name, "same");
        write(b() / name, "same");
        write(b() / "caf\xe8.txt", "other");
        const Comparison result = work(a(), b());
        QCOMPARE(result.rows.size(), std::size_t(2));
        const ComparisonRow &row =
            result.rows[0].state == IDENTICAL ? result.rows[0] : result.rows[1];
        QCOMPARE(row.rel, QString::fromUtf8("caf\xef\xbf\xbd.txt")); // U+FFFD for display
        QCOMPARE(*row.a_path, (a() / name).native());
        QCOMPARE(*row.b_path, (b() / name).native());
    }
#endif

    void folder_inside_folder()
    {
        fs::remove(b());
        const fs::path inner = a() / "inner";
        write(inner / "x.txt", "x");
        write(a() / "top.txt", "t");
        const Comparison result = work(a(), inner);
        QCOMPARE(outline(result),
                 QStringList({"Seulement dans A inner/x.txt", "Seulement dans A top.txt",
                              "Seulement dans B x.txt"}));
    }

    void size_text_data()
    {
        QTest::addColumn<qint64>("bytes"); // -1: absent
        QTest::addColumn<QString>("text");
        const double tera = std::pow(1024.0, 4);
        QTest::addRow("absent") << qint64(-1) << QStringLiteral("—");
        QTest::addRow("zero") << qint64(0) << QStringLiteral("0 o");
        QTest::addRow("1023") << qint64(1023) << QStringLiteral("1023 o");
        QTest::addRow("1024") << qint64(1024) << QStringLiteral("1.0 Ko");
        QTest::addRow("1536") << qint64(1536) << QStringLiteral("1.5 Ko");
        QTest::addRow("just below a mebibyte") << qint64(1048575) << QStringLiteral("1024.0 Ko");
        QTest::addRow("a mebibyte") << qint64(1048576) << QStringLiteral("1.0 Mo");
        QTest::addRow("1024^4") << qint64(tera) << QStringLiteral("1.0 To");
        QTest::addRow("1024^5") << qint64(tera * 1024) << QStringLiteral("1024.0 To");
        QTest::addRow("1024^6") << qint64(tera * 1024 * 1024) << QStringLiteral("1048576.0 To");
    }
    void size_text()
    {
        QFETCH(qint64, bytes);
        QFETCH(QString, text);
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
        QTest::addRow("absent") << std::nan("") << QStringLiteral("—");
        QTest::addRow("seconds dropped") << march + 0.9 << QStringLiteral("05/03/2024 14:07");
        QTest::addRow("summer time") << summer << QStringLiteral("14/07/2023 09:05");
#ifdef _WIN32
        // Windows' local time starts in 1970.
        QTest::addRow("before 1970") << -1.5 << QStringLiteral("—");
#else
        QTest::addRow("before 1970") << -1.5 << QStringLiteral("01/01/1970 00:59");
#endif
        QTest::addRow("beyond any calendar") << 1e300 << QStringLiteral("—");
        QTest::addRow("infinite") << HUGE_VAL << QStringLiteral("—");
    }
    void date_text()
    {
        QFETCH(double, seconds);
        QFETCH(QString, text);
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
                                 << QStringList({"explorer", "/select,", "C:\\Docs\\a b.txt"});
        QTest::addRow("windows, relative") << Os::Windows << QStringLiteral("-x\\a.txt")
                                           << QStringList({"explorer", "/select,", ".\\-x\\a.txt"});
        QTest::addRow("macos") << Os::MacOS << QStringLiteral("/Users/me/a.txt")
                               << QStringList({"open", "-R", "/Users/me/a.txt"});
        QTest::addRow("macos, relative")
            << Os::MacOS << QStringLiteral("-x/a.txt") << QStringList({"open", "-R", "./-x/a.txt"});
        QTest::addRow("other") << Os::Other << QStringLiteral("/home/me/d/a.txt")
                               << QStringList({"xdg-open", "/home/me/d"});
        QTest::addRow("other, relative")
            << Os::Other << QStringLiteral("-x/a.txt") << QStringList({"xdg-open", "./-x"});
        QTest::addRow("other, bare name")
            << Os::Other << QStringLiteral("a.txt") << QStringList({"xdg-open", "."});
        QTest::addRow("other, at the root")
            << Os::Other << QStringLiteral("/a.txt") << QStringList({"xdg-open", "/"});
    }
    void reveal_command()
    {
        QFETCH(platform::Os, os);
        QFETCH(QString, file);
        QFETCH(QStringList, arguments);
        QStringList got;
        for (const auto &argument : platform::reveal_command(paths::from_text(file), os))
            got.append(test_support::native_text(argument));
        QCOMPARE(got, arguments);
    }

#ifndef _WIN32
    void reveal_keeps_native_bytes()
    {
        const fs::path file = "/tmp/caf\xe9/x\xff.txt";
        const auto arguments = platform::reveal_command(file, platform::Os::Other);
        QCOMPARE(arguments.back(), std::string("/tmp/caf\xe9"));
    }
#endif
};

QTEST_GUILESS_MAIN(TestFolderCompare)
#include "test_folder_compare.moc"
