/*
 * Plans batch renames and carries them out in temporary folders. make_preview lists, sorts and
 * numbers the files of a folder into a mapping of sources and targets; has_conflict and unfit_name
 * examine that plan, and carry_out moves the files first to temporary names, then to their
 * targets, undoing the work when a rename fails. A test file holds its own first name as content,
 * so entries() shows where each one went. The Renamer's two functions can be replaced, to count
 * the calls, to fail a chosen one or to fix the random bytes. Rules that differ between systems
 * take the Os as an argument.
 */
#include "fixtures.h"
#include "tools/files/rename/rename_plan.h"

#include <QMap>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <deque>
#include <fstream>
#include <limits>

#include <unistd.h>

namespace fs = std::filesystem;
using platform::NativeString;
using platform::Os;

using test_support::entries;
using test_support::folder_path;
using test_support::make_files;

namespace {

// Names are written as bytes in the rows, so that a row can also hold one that is not valid UTF-8.
NativeString bytes(const QByteArray &text)
{
    return test_support::native_name(text);
}

// Last parts only, in the order of the plan: the k-th name belongs to the k-th pair, which the
// tests of sorting and numbering rely on.
QList<QByteArray> target_names(const rename_plan::Mapping &mapping)
{
    QList<QByteArray> names;
    for (const auto &pair : mapping) {
        names.append(test_support::name_bytes(pair.target.filename().native()));
    }
    return names;
}

QList<QByteArray> source_names(const rename_plan::Mapping &mapping)
{
    QList<QByteArray> names;
    for (const auto &pair : mapping) {
        names.append(test_support::name_bytes(pair.source.filename().native()));
    }
    return names;
}

// make_preview takes the start as a function, since it reads it only after listing the folder. The
// system is Os::Other unless a test says otherwise, even when running on Windows.
rename_plan::Preview preview_of(const fs::path &folder, const QString &prefix,
                                std::optional<std::int64_t> start, Os os = Os::Other)
{
    return rename_plan::make_preview(
        folder, prefix, [start] { return start; }, os);
}

// A rename that fails with `error` at call number `failing` (from 0) and renames otherwise.
struct FailingRename
{
    // Calls are counted through the whole batch, the putting back included. Exactly one fails, so
    // whatever is renamed after it goes through.
    int failing;
    std::error_code error;
    // Shared, because copies of this object must go on with the same count, and because the call
    // operator is const and can change only what the pointer refers to.
    std::shared_ptr<int> calls = std::make_shared<int>(0);

    std::error_code operator()(const fs::path &from, const fs::path &to) const
    {
        // The failing call returns before touching the disk: the file stays where it was.
        if ((*calls)++ == failing)
            return error;
        return rename_plan::exclusive_rename(from, to);
    }
};

} // namespace

// There are no fields, and the tests that touch the disk make a temporary folder of their own, so
// each can be run alone and in any order.
class TestRenamePlan : public QObject
{
    Q_OBJECT

private slots:
    void extension_data();
    void extension();
    void lower_data();
    void lower();
    void number_text_data();
    void number_text();
    void numbering_data();
    void numbering();
    void start_beyond_limit_data();
    void start_beyond_limit();
    void new_names_data();
    void new_names();
    void listing_keeps_files_only();
    void sort_order_data();
    void sort_order();
    void equal_names_keep_listing_order();
    void path_order_is_part_by_part();
    void start_read_after_listing();
    void unreadable_folder();
    void separator_data();
    void separator();
    void temporary_name_form();
    void temporary_name_drawn_again_data();
    void temporary_name_drawn_again();
    void same_path_data();
    void same_path();
    void conflict_data();
    void conflict();
    void swap_and_second_run_data();
    void swap_and_second_run();
    void failure_in_phase_data();
    void failure_in_phase();
    void name_too_long_fails_in_phase_two();
    void failed_put_back_is_named_data();
    void failed_put_back_is_named();
    void unfit_names_data();
    void unfit_names();
    void foreign_entry_at_target_is_never_replaced();
    void exclusive_renames_refuse_taken_names_data();
    void exclusive_renames_refuse_taken_names();
    void windows_names_data();
    void windows_names();
};

void TestRenamePlan::extension_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("expected");
    QTest::addRow("upper-case extension") << QByteArray("photo.JPG") << QByteArray(".JPG");
    QTest::addRow("last dot wins") << QByteArray("archive.tar.GZ") << QByteArray(".GZ");
    // A dot counts only if it is neither the first character nor the last. This one is first, so
    // the whole name is the stem; in ".notes.Md" the second dot qualifies.
    QTest::addRow("only dot first") << QByteArray(".bashrc") << QByteArray();
    QTest::addRow("dot last") << QByteArray("name.") << QByteArray();
    QTest::addRow("no dot") << QByteArray("README") << QByteArray();
    QTest::addRow("hidden with extension") << QByteArray(".notes.Md") << QByteArray(".Md");
    // The last dot is at position 1, not at the start, so it does begin an extension.
    QTest::addRow("two leading dots") << QByteArray("..x") << QByteArray(".x");
    QTest::addRow("not UTF-8") << QByteArray("a.\xff\xfe") << QByteArray(".\xff\xfe");
}

void TestRenamePlan::extension()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, expected);
    QCOMPARE(rename_plan::extension(bytes(name)), bytes(expected));
}

void TestRenamePlan::lower_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::addRow("ASCII") << QByteArray(".JPG") << QByteArray(".jpg");
    QTest::addRow("accents") << QByteArray(".ÉTÉ") << QByteArray(".été");
    // The full mapping: one character becomes two.
    QTest::addRow("dotted capital I") << QByteArray(".\xC4\xB0") << QByteArray(".i\xCC\x87");
    // The valid characters between broken bytes are still lowered: À and B change, while the stray
    // FF and the cut-off C3 pass through. Decoding the name with replacement characters would lose
    // them.
    QTest::addRow("invalid bytes stay") << QByteArray(".\xffÀB\xc3")
                                        << QByteArray(".\xff"
                                                      "àb\xc3");
}

void TestRenamePlan::lower()
{
    QFETCH(QByteArray, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(rename_plan::lower(bytes(text)), bytes(expected));
}

void TestRenamePlan::number_text_data()
{
    QTest::addColumn<qint64>("number");
    QTest::addColumn<int>("width");
    QTest::addColumn<QString>("expected");
    QTest::addRow("padded") << qint64(7) << 3 << QStringLiteral("007");
    QTest::addRow("zero") << qint64(0) << 3 << QStringLiteral("000");
    // The width covers the sign, and the zeros go between it and the digits.
    QTest::addRow("minus counts in the width") << qint64(-3) << 3 << QStringLiteral("-03");
    QTest::addRow("longer than the width") << qint64(-100) << 3 << QStringLiteral("-100");
    // This number has no positive counterpart in 64 bits, so its digits cannot be had by simply
    // negating it.
    QTest::addRow("64-bit minimum")
        << std::numeric_limits<qint64>::min() << 3 << QStringLiteral("-9223372036854775808");
}

void TestRenamePlan::number_text()
{
    QFETCH(qint64, number);
    QFETCH(int, width);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(rename_plan::number_text(number, width)), expected);
}

void TestRenamePlan::numbering_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<QStringList>("numbers"); // the first ones, then the last one

    // Three places are the minimum, even where two digits would do.
    QTest::addRow("12 from 1") << 12 << qint64(1)
                               << QStringList{QStringLiteral("001"), QStringLiteral("002"),
                                              QStringLiteral("012")};
    QTest::addRow("1000 from 1") << 1000 << qint64(1)
                                 << QStringList{QStringLiteral("0001"), QStringLiteral("0002"),
                                                QStringLiteral("1000")};
    // The last number sets the width: 100000 has six digits, so 99999 gets a leading zero. That
    // way the new names sort in numeric order.
    QTest::addRow("2 from 99999") << 2 << qint64(99999)
                                  << QStringList{QStringLiteral("099999"),
                                                 QStringLiteral("100000")};
    QTest::addRow("1 from 0") << 1 << qint64(0) << QStringList{QStringLiteral("000")};
    QTest::addRow("3 from -3") << 3 << qint64(-3)
                               << QStringList{QStringLiteral("-03"), QStringLiteral("-02"),
                                              QStringLiteral("-01")};
    // Here the last number is -98, which needs three places. The longer -100 is written in full
    // and does not widen the others to -099.
    QTest::addRow("3 from -100") << 3 << qint64(-100)
                                 << QStringList{QStringLiteral("-100"), QStringLiteral("-99"),
                                                QStringLiteral("-98")};
    QTest::addRow("across zero") << 3 << qint64(-1)
                                 << QStringList{QStringLiteral("-01"), QStringLiteral("000"),
                                                QStringLiteral("001")};
    // The start is at the limit and still accepted; the number after it has one digit more, and so
    // the first one is padded to 19 places.
    QTest::addRow("from the limit") << 2 << qint64(rename_plan::START_LIMIT)
                                    << QStringList{QStringLiteral("0999999999999999999"),
                                                   QStringLiteral("1000000000000000000")};
    QTest::addRow("from minus the limit") << 2 << qint64(-rename_plan::START_LIMIT)
                                          << QStringList{QStringLiteral("-999999999999999999"),
                                                         QStringLiteral("-999999999999999998")};
}

void TestRenamePlan::numbering()
{
    QFETCH(int, count);
    QFETCH(qint64, start);
    QFETCH(QStringList, numbers);

    QTemporaryDir dir;
    QList<QByteArray> names;
    // The names are padded to five digits so that sorting leaves them in the order of creation;
    // otherwise "10" would come before "2".
    for (int i = 0; i < count; ++i)
        names.append(QByteArray::number(i).rightJustified(5, '0') + ".txt");
    make_files(folder_path(dir), names);

    const auto preview = preview_of(folder_path(dir), QStringLiteral("F"), start);
    QVERIFY(!preview.stop);
    const auto targets = target_names(preview.mapping);
    QCOMPARE(targets.size(), count);
    // Stops one short of the list's end, as its final entry belongs to the last file and not to
    // the next one. For 1000 files this compares the first two, and the line after the loop the
    // thousandth.
    for (int i = 0; i + 1 < numbers.size(); ++i)
        QCOMPARE(targets[i], "F" + numbers[i].toUtf8() + ".txt");
    QCOMPARE(targets.last(), "F" + numbers.last().toUtf8() + ".txt");
    // Files keep their order: the k-th source gets the k-th number.
    QCOMPARE(source_names(preview.mapping), names);
}

void TestRenamePlan::start_beyond_limit_data()
{
    QTest::addColumn<qint64>("start");
    // One beyond the limit on either side. The two rows at the ends of the 64-bit range also show
    // that the start is refused before the count of files is added to it, which would overflow at
    // the maximum.
    QTest::addRow("19 digits") << qint64(rename_plan::START_LIMIT + 1);
    QTest::addRow("minus 19 digits") << qint64(-rename_plan::START_LIMIT - 1);
    QTest::addRow("saturated high") << std::numeric_limits<qint64>::max();
    QTest::addRow("saturated low") << std::numeric_limits<qint64>::min();
}

void TestRenamePlan::start_beyond_limit()
{
    QFETCH(qint64, start);
    QTemporaryDir dir;
    make_files(folder_path(dir), {"a.txt", "b.txt"});
    const auto preview = preview_of(folder_path(dir), QStringLiteral("F"), start);
    QCOMPARE(preview.stop, rename_plan::Stop::StartOutOfLimits);
    // A stopped preview carries no pairs, so there is nothing in it that could be carried out by
    // mistake.
    QVERIFY(preview.mapping.empty());
}

void TestRenamePlan::new_names_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<QString>("line");

    const QString fichier = QStringLiteral("Fichier_");
    QTest::addRow("photo.JPG") << fichier << QByteArray("photo.JPG")
                               << QByteArray("Fichier_001.jpg")
                               << QStringLiteral("photo.JPG  →  Fichier_001.jpg");
    QTest::addRow("archive.tar.GZ")
        << fichier << QByteArray("archive.tar.GZ") << QByteArray("Fichier_001.gz")
        << QStringLiteral("archive.tar.GZ  →  Fichier_001.gz");
    QTest::addRow(".bashrc") << fichier << QByteArray(".bashrc") << QByteArray("Fichier_001")
                             << QStringLiteral(".bashrc  →  Fichier_001");
#ifndef _WIN32
    // Windows drops a trailing dot from the names it is given: no file has one.
    QTest::addRow("name.") << fichier << QByteArray("name.") << QByteArray("Fichier_001")
                           << QStringLiteral("name.  →  Fichier_001");
#endif
    // An empty prefix is allowed and leaves the bare number as the name.
    QTest::addRow("empty prefix") << QString() << QByteArray("notes.TXT") << QByteArray("001.txt")
                                  << QStringLiteral("notes.TXT  →  001.txt");
    // The blanks of the prefix are kept, not trimmed. That is why three blanks follow the arrow:
    // two belong to the line, one to the name.
    QTest::addRow("prefix as typed")
        << QStringLiteral(" Été ") << QByteArray("a.txt") << QByteArray(" Été 001.txt")
        << QStringLiteral("a.txt  →   Été 001.txt");
#ifndef _WIN32 // a Windows name is UTF-16: no byte of it can be invalid
    // The bytes are written out as \xFF in the displayed line only; the plan keeps the real name,
    // or the file could not be found again. The extension is still recognised and lowered.
    QTest::addRow("not UTF-8") << fichier << QByteArray("\xff\xfe.TXT")
                               << QByteArray("Fichier_001.txt")
                               << QStringLiteral("\\xFF\\xFE.TXT  →  Fichier_001.txt");
    // A name's line break cannot start a preview line of its own.
    QTest::addRow("line break") << fichier << QByteArray("a\n✔ b.txt")
                                << QByteArray("Fichier_001.txt")
                                << QStringLiteral("a\\n✔ b.txt  →  Fichier_001.txt");
#endif
}

void TestRenamePlan::new_names()
{
    QFETCH(QString, prefix);
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, expected);
    QFETCH(QString, line);

    QTemporaryDir dir;
    make_files(folder_path(dir), {name});
    const auto preview = preview_of(folder_path(dir), prefix, 1);
    QVERIFY(!preview.stop);
    QCOMPARE(target_names(preview.mapping), QList<QByteArray>{expected});
    QCOMPARE(preview.mapping[0].target.parent_path(), folder_path(dir));
    QCOMPARE(rename_plan::preview_line(preview.mapping[0]), line);

    // The plan is then really carried out: one entry remains, under the new name and with the old
    // name as its content.
    QVERIFY(!rename_plan::has_conflict(preview.mapping, Os::Other));
    rename_plan::carry_out(preview.mapping);
    QCOMPARE(entries(folder_path(dir)), (QMap<QByteArray, QByteArray>{{expected, name}}));
}

void TestRenamePlan::listing_keeps_files_only()
{
    QTemporaryDir dir;
    const fs::path folder = folder_path(dir);
    make_files(folder, {"b.txt", ".hidden"});
    fs::create_directory(folder / "sub");
    make_files(folder / "sub", {"inner.txt"});
    using test_support::make_symlink;
    // Without links (Windows without the developer mode, Wine) the files and the folder remain.
    const bool links = make_symlink(folder / "b.txt", folder / "link_to_file", false) &&
                       make_symlink(folder / "sub", folder / "link_to_folder", true) &&
                       make_symlink(folder / "missing", folder / "dangling", false);

    const auto preview = preview_of(folder, QStringLiteral("F"), 1);
    // The dot sorts before the letters, so the hidden file comes first. A link to a file is listed
    // like a file; the link to a folder and the one leading nowhere are left out.
    QList<QByteArray> listed{".hidden", "b.txt"};
    if (links)
        listed.append("link_to_file");
    QCOMPARE(source_names(preview.mapping), listed);

    // Renaming moves the link itself and not the file behind it: F003 is still a link afterwards.
    rename_plan::carry_out(preview.mapping);
    const auto after = entries(folder);
    QCOMPARE(after.value("F001"), QByteArray(".hidden"));
    QCOMPARE(after.value("F002.txt"), QByteArray("b.txt"));
    QCOMPARE(after.value("sub"), QByteArray("<folder>"));
    if (links) {
        QCOMPARE(after.value("F003"), QByteArray("<link>"));
        QCOMPARE(after.value("link_to_folder"), QByteArray("<link>"));
        QCOMPARE(after.value("dangling"), QByteArray("<link>"));
    }
    // With links there are the three renamed entries, the sub-folder and the two links left alone;
    // without them two files and the sub-folder.
    QCOMPARE(after.size(), links ? 6 : 3);
    // The listing does not go down into sub-folders.
    QCOMPARE(entries(folder / "sub"), (QMap<QByteArray, QByteArray>{{"inner.txt", "inner.txt"}}));
}

void TestRenamePlan::sort_order_data()
{
    QTest::addColumn<Os>("os");
    QTest::addColumn<QList<QByteArray>>("expected");
    // Windows compares lowered names, so "b.txt" comes before "B2.txt" because the dot is below
    // the digit 2. Elsewhere the bytes decide: capitals come before small letters, and É after z.
    QTest::addRow("Windows") << Os::Windows << QList<QByteArray>{"a.txt", "b.txt", "B2.txt",
                                                                 "C.txt", "z.txt", "Éclair.txt"};
    QTest::addRow("elsewhere") << Os::Other << QList<QByteArray>{"B2.txt", "C.txt", "a.txt",
                                                                 "b.txt",  "z.txt", "Éclair.txt"};
}

void TestRenamePlan::sort_order()
{
    QFETCH(Os, os);
    QFETCH(QList<QByteArray>, expected);
    QTemporaryDir dir;
    // Created in an order that matches neither expected one, so that an unsorted listing is
    // unlikely to pass.
    make_files(folder_path(dir), {"C.txt", "Éclair.txt", "b.txt", "z.txt", "B2.txt", "a.txt"});
    const auto preview = preview_of(folder_path(dir), QStringLiteral("F"), 1, os);
    QCOMPARE(source_names(preview.mapping), expected);
}

void TestRenamePlan::equal_names_keep_listing_order()
{
    // Under Windows' rule the two names are equal, and the sort has to be stable to keep either
    // order. Elsewhere A is below a, so both lists must end up the same.
    for (const auto &listed : {std::vector<fs::path>{"d/A.txt", "d/a.txt"},
                               std::vector<fs::path>{"d/a.txt", "d/A.txt"}}) {
        auto files = listed;
        rename_plan::sort_files(files, Os::Windows);
        QCOMPARE(files, listed);
        rename_plan::sort_files(files, Os::Other);
        QCOMPARE(files, (std::vector<fs::path>{"d/A.txt", "d/a.txt"}));
    }
}

void TestRenamePlan::path_order_is_part_by_part()
{
    // By whole text "a-b" would come first ('-' is below '/'); by parts "a" is shorter.
    for (Os os : {Os::Other, Os::Windows}) {
        // Asked in both directions: a comparison that held both ways would not be an order, and
        // sorting with it would be undefined.
        QVERIFY(rename_plan::path_less("x/a/b", "x/a-b", os));
        QVERIFY(!rename_plan::path_less("x/a-b", "x/a/b", os));
    }
    // The backslash separates parts only on Windows. Elsewhere each text is a single name,
    // compared character by character, and '\' is above '-', which turns the result round.
    QVERIFY(rename_plan::path_less("x\\a\\b", "x\\a-b", Os::Windows));
    QVERIFY(!rename_plan::path_less("x\\a\\b", "x\\a-b", Os::Other));
}

void TestRenamePlan::start_read_after_listing()
{
    QTemporaryDir dir;
    int reads = 0;
    // Plays a start value that cannot be read as a number, and counts how often it is asked for.
    auto no_number = [&reads]() -> std::optional<std::int64_t> {
        ++reads;
        return std::nullopt;
    };

    // No folder: the start value is never read, and the preview is simply empty.
    auto preview =
        rename_plan::make_preview(folder_path(dir) / "missing", QStringLiteral("F"), no_number);
    QCOMPARE(reads, 0);
    QVERIFY(!preview.stop);
    QVERIFY(preview.mapping.empty());

    // A folder without files: the start value is read, and its failure stops the preview.
    preview = rename_plan::make_preview(folder_path(dir), QStringLiteral("F"), no_number);
    QCOMPARE(reads, 1);
    QCOMPARE(preview.stop, rename_plan::Stop::NoNumber);

    // A file, not a folder.
    make_files(folder_path(dir), {"a.txt"});
    preview = rename_plan::make_preview(folder_path(dir) / "a.txt", QStringLiteral("F"), no_number);
    // Still 1: for a path that is not a folder the start value is not read either.
    QCOMPARE(reads, 1);
    QVERIFY(!preview.stop);
    QVERIFY(preview.mapping.empty());
}

void TestRenamePlan::unreadable_folder()
{
    QTemporaryDir dir;
    const fs::path locked = folder_path(dir) / "locked";
    fs::create_directory(locked);
    make_files(locked, {"a.txt"});
#ifdef _WIN32
    test_support::Unreadable unreadable(locked);
    const auto preview = preview_of(locked, QStringLiteral("F"), 1);
    // Released before the checks, so that the temporary folder can be removed even if the test
    // fails.
    unreadable.release();
    const bool stopped = preview.stop == rename_plan::Stop::Unreadable && preview.mapping.empty();
#else
    // The temporary folder is closed to other users. Without this the unprivileged user would
    // already be stopped there and never reach the locked folder under test.
    test_support::open_to_others(folder_path(dir));
    fs::permissions(locked, fs::perms::none);
    // As root (CI), the preview runs without root's rights.
    const bool stopped = test_support::as_unprivileged([&locked] {
        const auto preview = preview_of(locked, QStringLiteral("F"), 1);
        return preview.stop == rename_plan::Stop::Unreadable && preview.mapping.empty();
    });
    // The rights come back before QVERIFY, which leaves the function when it fails: a folder still
    // locked could not be cleaned up.
    fs::permissions(locked, fs::perms::owner_all);
#endif
    QVERIFY(stopped);
}

void TestRenamePlan::separator_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<Os>("os");
    QTest::addColumn<bool>("files");
    QTest::addColumn<bool>("stops");
    QTest::addRow("slash") << QStringLiteral("a/b") << Os::Other << true << true;
    // Without files no name is built from the prefix, so there is nothing to refuse.
    QTest::addRow("slash, no files") << QStringLiteral("a/b") << Os::Other << false << false;
    QTest::addRow("slash on Windows") << QStringLiteral("a/b") << Os::Windows << true << true;
    QTest::addRow("backslash on Windows") << QStringLiteral("a\\b") << Os::Windows << true << true;
    // Outside Windows a backslash is an ordinary character of a name.
    QTest::addRow("backslash elsewhere") << QStringLiteral("a\\b") << Os::Other << true << false;
}

void TestRenamePlan::separator()
{
    QFETCH(QString, prefix);
    QFETCH(Os, os);
    QFETCH(bool, files);
    QFETCH(bool, stops);
    QTemporaryDir dir;
    if (files)
        make_files(folder_path(dir), {"a.txt", "b.txt"});
    const auto preview = preview_of(folder_path(dir), prefix, 1, os);
    QCOMPARE(preview.stop.has_value(), stops);
    if (stops)
        QCOMPARE(*preview.stop, rename_plan::Stop::Separator);
    // No pairs when the preview stopped or found no files, otherwise both files.
    QCOMPARE(preview.mapping.size(), std::size_t(stops || !files ? 0 : 2));
}

void TestRenamePlan::temporary_name_form()
{
    // The name holds the file's place in the plan, the four bytes as eight hex digits and the
    // extension of the source, its letter case kept.
    QCOMPARE(rename_plan::temporary_name(0, {0xde, 0xad, 0xbe, 0xef}, bytes("photo.JPG")),
             bytes(".__tavrendo_tmp_0_deadbeef.JPG"));
    // Each byte takes two digits, so 0x01 gives "01"; dropping the zeros would let different draws
    // give the same name. The source has no extension, and none is added.
    QCOMPARE(rename_plan::temporary_name(12, {0x00, 0x01, 0x0a, 0xff}, bytes(".bashrc")),
             bytes(".__tavrendo_tmp_12_00010aff"));

    // Drawn afresh for every file, from the secure source.
    QTemporaryDir dir;
    make_files(folder_path(dir), {"photo.JPG", "q.txt"});
    const auto preview = preview_of(folder_path(dir), QStringLiteral("F"), 1);
    std::vector<fs::path> used;
    int draws = 0;
    rename_plan::Renamer renamer;
    renamer.random = [&draws] {
        ++draws;
        return rename_plan::secure_random();
    };
    // Notes the destination and then renames for real, so the plan goes through to its end.
    renamer.rename = [&used](const fs::path &from, const fs::path &to) {
        used.push_back(to);
        return rename_plan::exclusive_rename(from, to);
    };
    rename_plan::carry_out(preview.mapping, renamer);
    QCOMPARE(draws, 2);
    // Two files in two phases make four renames. All files go to temporary names before the first
    // one gets its target, so the first two destinations are the temporary ones.
    QCOMPARE(used.size(), std::size_t(4));
    const QString first = QString::fromUtf8(test_support::name_bytes(used[0].filename().native()));
    QVERIFY2(QRegularExpression(QStringLiteral("^\\.__tavrendo_tmp_0_[0-9a-f]{8}\\.JPG$"))
                 .match(first)
                 .hasMatch(),
             qPrintable(first));
    const QString second = QString::fromUtf8(test_support::name_bytes(used[1].filename().native()));
    QVERIFY2(QRegularExpression(QStringLiteral("^\\.__tavrendo_tmp_1_[0-9a-f]{8}\\.txt$"))
                 .match(second)
                 .hasMatch(),
             qPrintable(second));
    // The temporary name lies in the same folder, which keeps the move within one file system.
    QCOMPARE(used[0].parent_path(), folder_path(dir));
}

void TestRenamePlan::temporary_name_drawn_again_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<qint64>("start");
    QTest::addColumn<QByteArray>("foreign"); // an entry already there, or nothing
    QTest::addColumn<int>("attempts");       // renames tried for the first file
    // The first draw meets the file already there, the rename is refused, and a second draw
    // succeeds: two attempts.
    QTest::addRow("an existing file")
        << QStringLiteral("F") << qint64(1) << QByteArray(".__tavrendo_tmp_0_12345678.txt") << 2;
    // The first draw equals the target itself: taken without even being tried.
    QTest::addRow("a target of the plan")
        << QStringLiteral(".__tavrendo_tmp_0_12345") << qint64(678) << QByteArray() << 1;
}

void TestRenamePlan::temporary_name_drawn_again()
{
    QFETCH(QString, prefix);
    QFETCH(qint64, start);
    QFETCH(QByteArray, foreign);
    QFETCH(int, attempts);

    QTemporaryDir dir;
    const fs::path folder = folder_path(dir);
    make_files(folder, {"a.txt"});
    if (!foreign.isEmpty())
        make_files(folder, {foreign});
    auto preview = preview_of(folder, prefix, start);
    // The leftover temporary file is in the plan too; keep the one file under test.
    preview.mapping.erase(
        std::remove_if(preview.mapping.begin(), preview.mapping.end(),
                       [](const auto &pair) { return pair.source.filename() != "a.txt"; }),
        preview.mapping.end());
    // In the first row the leftover file sorts before a.txt and takes number 001, so a.txt keeps
    // F002.txt as its target. The final check therefore reads the target from the plan.
    QCOMPARE(preview.mapping.size(), std::size_t(1));

    // The first draw reads 12345678, the name taken in both rows: by the leftover file in one, by
    // prefix 12345 and number 678 in the other. The second draw is free.
    std::deque<rename_plan::RandomBytes> draws{{0x12, 0x34, 0x56, 0x78}, {0x00, 0x00, 0x00, 0x01}};
    std::vector<fs::path> tried;
    rename_plan::Renamer renamer;
    renamer.random = [&draws] {
        auto next = draws.front();
        draws.pop_front();
        return next;
    };
    renamer.rename = [&tried](const fs::path &from, const fs::path &to) {
        tried.push_back(to);
        return rename_plan::exclusive_rename(from, to);
    };
    rename_plan::carry_out(preview.mapping, renamer);

    // The attempts of phase 1 plus the one rename of phase 2. The last attempt, at index attempts
    // - 1, must have used the second draw.
    QCOMPARE(int(tried.size()), attempts + 1);
    QCOMPARE(tried[attempts - 1].filename(), fs::path(".__tavrendo_tmp_0_00000001.txt"));
    // Both draws were used, and no third was asked for: that would have read from an empty queue.
    QVERIFY(draws.empty());
    const auto after = entries(folder);
    QCOMPARE(after.value(target_names(preview.mapping)[0]), QByteArray("a.txt"));
    if (!foreign.isEmpty())
        QCOMPARE(after.value(foreign), foreign);
    QCOMPARE(after.size(), foreign.isEmpty() ? 1 : 2);
}

void TestRenamePlan::same_path_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("windows");
    QTest::addColumn<bool>("elsewhere");
    QTest::addRow("identical") << "d/a.txt"
                               << "d/a.txt" << true << true;
    QTest::addRow("letter case") << "d/A.TXT"
                                 << "d/a.txt" << true << false;
    // Accented letters count as well, so lowering the ASCII letters alone would not be enough.
    QTest::addRow("full lower-case mapping") << "d/ÉTÉ"
                                             << "d/été" << true << false;
    QTest::addRow("different") << "d/a.txt"
                               << "d/b.txt" << false << false;
}

void TestRenamePlan::same_path()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, windows);
    QFETCH(bool, elsewhere);
    const fs::path pa(test_support::native_name(a.toUtf8())),
        pb(test_support::native_name(b.toUtf8()));
    QCOMPARE(rename_plan::same_path(pa, pb, Os::Windows), windows);
    QCOMPARE(rename_plan::same_path(pa, pb, Os::Other), elsewhere);
}

void TestRenamePlan::conflict_data()
{
    QTest::addColumn<QList<QByteArray>>("sources");
    QTest::addColumn<QList<QByteArray>>("targets");
    QTest::addColumn<QByteArray>("setup"); // "folder:NAME", "file:NAME" or "dangling:NAME"
    QTest::addColumn<Os>("os");
    QTest::addColumn<bool>("conflict");

    using L = QList<QByteArray>;
    QTest::addRow("target is a sub-folder")
        << L{"a.txt"} << L{"x.txt"} << QByteArray("folder:x.txt") << Os::Other << true;
    QTest::addRow("target is a file outside the plan")
        << L{"a.txt"} << L{"x.txt"} << QByteArray("file:x.txt") << Os::Other << true;
    // A test that follows links would call this name free, since what the link points to does not
    // exist. The link itself takes the name.
    QTest::addRow("target is a dangling link")
        << L{"a.txt"} << L{"x.txt"} << QByteArray("dangling:x.txt") << Os::Other << true;
    QTest::addRow("two equal targets")
        << L{"a.txt", "b.txt"} << L{"x.txt", "x.txt"} << QByteArray() << Os::Other << true;
    QTest::addRow("targets differing in case, Windows")
        << L{"a.txt", "b.txt"} << L{"x.txt", "X.TXT"} << QByteArray() << Os::Windows << true;
    // None of these targets exists on disk, so the answer comes from comparing them with each
    // other under the rule of the given system.
    QTest::addRow("targets differing in case, elsewhere")
        << L{"a.txt", "b.txt"} << L{"x.txt", "X.TXT"} << QByteArray() << Os::Other << false;
    QTest::addRow("own names") << L{"a.txt", "b.txt"} << L{"a.txt", "b.txt"} << QByteArray()
                               << Os::Other << false;
    // A target held by another source of the plan is no conflict: that file will have left for its
    // temporary name before the target is needed.
    QTest::addRow("swap") << L{"a.txt", "b.txt"} << L{"b.txt", "a.txt"} << QByteArray() << Os::Other
                          << false;
    QTest::addRow("free names") << L{"a.txt", "b.txt"} << L{"x.txt", "y.txt"}
                                << QByteArray("file:other.txt") << Os::Other << false;
}

void TestRenamePlan::conflict()
{
    QFETCH(QList<QByteArray>, sources);
    QFETCH(QList<QByteArray>, targets);
    QFETCH(QByteArray, setup);
    QFETCH(Os, os);
    QFETCH(bool, conflict);

    QTemporaryDir dir;
    const fs::path folder = folder_path(dir);
    make_files(folder, sources);
    // Splits "folder:x.txt" into "folder" and "x.txt". For an empty setup indexOf gives -1: the
    // kind becomes empty, none of the branches below applies, and nothing extra is created.
    const QByteArray kind = setup.left(std::max<qsizetype>(setup.indexOf(':'), 0));
    const QByteArray other_name = setup.mid(setup.indexOf(':') + 1);
    const fs::path other = folder / bytes(other_name);
    if (kind == "folder")
        fs::create_directory(other);
    else if (kind == "file")
        make_files(folder, {other_name});
    else if (kind == "dangling" && !test_support::make_symlink(folder / "missing", other, false))
        QSKIP(test_support::NO_SYMLINK);

    rename_plan::Mapping mapping;
    for (int i = 0; i < sources.size(); ++i)
        mapping.push_back({folder / bytes(sources[i]), folder / bytes(targets[i])});
    // Looking for conflicts must leave the folder as it is, so its entries are compared before and
    // after.
    const auto before = entries(folder);
    QCOMPARE(rename_plan::has_conflict(mapping, os), conflict);
    QCOMPARE(entries(folder), before);
}

void TestRenamePlan::swap_and_second_run_data()
{
    QTest::addColumn<QList<QByteArray>>("targets");
    // Impossible with direct renames, since b.txt is still there when a.txt wants its name. It
    // works because both are at temporary names in between.
    QTest::addRow("swap") << QList<QByteArray>{"b.txt", "a.txt"};
    // What a second run over files already numbered amounts to: each file goes to its temporary
    // name and back to its own.
    QTest::addRow("own names") << QList<QByteArray>{"a.txt", "b.txt"};
}

void TestRenamePlan::swap_and_second_run()
{
    QFETCH(QList<QByteArray>, targets);
    QTemporaryDir dir;
    const fs::path folder = folder_path(dir);
    make_files(folder, {"a.txt", "b.txt"});
    const rename_plan::Mapping mapping{{folder / "a.txt", folder / bytes(targets[0])},
                                       {folder / "b.txt", folder / bytes(targets[1])}};
    QVERIFY(!rename_plan::has_conflict(mapping, Os::Other));
    rename_plan::carry_out(mapping);
    QCOMPARE(entries(folder),
             (QMap<QByteArray, QByteArray>{{targets[0], "a.txt"}, {targets[1], "b.txt"}}));
}

void TestRenamePlan::failure_in_phase_data()
{
    QTest::addColumn<int>("phase");
    QTest::addColumn<int>("failing"); // position of the failing file in the plan
    for (int phase : {1, 2})
        for (int failing : {0, 1, 2})
            QTest::addRow("phase %d, file %d", phase, failing) << phase << failing;
}

void TestRenamePlan::failure_in_phase()
{
    QFETCH(int, phase);
    QFETCH(int, failing);

    QTemporaryDir dir;
    const fs::path folder = folder_path(dir);
    const QList<QByteArray> old_names{"a.JPG", "b.txt", "c"};
    const QList<QByteArray> new_names{"Fichier_001.jpg", "Fichier_002.txt", "Fichier_003"};
    const QStringList temporary{QStringLiteral("^\\.__tavrendo_tmp_0_[0-9a-f]{8}\\.JPG$"),
                                QStringLiteral("^\\.__tavrendo_tmp_1_[0-9a-f]{8}\\.txt$"),
                                QStringLiteral("^\\.__tavrendo_tmp_2_[0-9a-f]{8}$")};
    make_files(folder, old_names);
    const auto preview = preview_of(folder, QStringLiteral("Fichier_"), 1);
    QCOMPARE(target_names(preview.mapping), new_names);

    rename_plan::Renamer renamer;
    // With three files, calls 0 to 2 are phase 1 and calls 3 to 5 phase 2. Phase 2, file 1 is thus
    // call 4, when the first file already has its new name and the third is still at its temporary
    // one.
    const int call = (phase == 1 ? 0 : 3) + failing;
    renamer.rename = FailingRename{call, std::make_error_code(std::errc::io_error)};
    // Starts as false, so the check after the block passes only if the failure was caught and
    // listed no stray file.
    bool failure_strays_empty = false;
    try {
        rename_plan::carry_out(preview.mapping, renamer);
        QFAIL("the failure was not reported");
    } catch (const rename_plan::RenameFailure &failure) {
        failure_strays_empty = failure.strays.empty();
        QCOMPARE(failure.code(), std::make_error_code(std::errc::io_error));
        const QString text = QString::fromUtf8(failure.what());
        QVERIFY2(text.startsWith(QStringLiteral("Input/output error : ")), qPrintable(text));
        // The message names the file as it is known in that phase: by its old name on the way to
        // the temporary one, by its new name after that.
        QVERIFY2(
            text.contains(QString::fromUtf8(phase == 1 ? old_names[failing] : new_names[failing])),
            qPrintable(text));
    }

    // All or nothing: every file is back under its name from before, content with it.
    QVERIFY(failure_strays_empty);
    QMap<QByteArray, QByteArray> original;
    for (const auto &name : old_names)
        original[name] = name;
    QCOMPARE(entries(folder), original);
}

void TestRenamePlan::name_too_long_fails_in_phase_two()
{
    QTemporaryDir dir;
    const fs::path folder = folder_path(dir);
    make_files(folder, {"a.txt", "b.txt"});
    // 300 letters, three digits and ".txt" make 307 bytes, above the 255 a name may have.
    const auto preview = preview_of(folder, QString(300, u'x'), 1);
    QCOMPARE(preview.mapping.size(), std::size_t(2));
    // Looking up a name of this length is itself an error; it must not be mistaken for a name
    // already taken.
    QVERIFY(!rename_plan::has_conflict(preview.mapping, Os::Other));
    // The check made before phase 1 knows the limit of the folder's file system.
    const auto reason = rename_plan::unfit_name(preview.mapping, Os::Other);
    QVERIFY(reason);
    QVERIFY2(reason->startsWith(QStringLiteral("nom trop long pour le système de fichiers (255 au "
                                               "plus) : xxx")),
             qPrintable(*reason));
    // Carried out all the same, phase 2 fails and every file gets its name back.
    try {
        // The temporary names are short, so both files pass phase 1. The first rename to a target
        // fails, and the files are brought back from there.
        rename_plan::carry_out(preview.mapping);
        QFAIL("a name of 307 bytes was accepted");
    } catch (const rename_plan::RenameFailure &failure) {
#ifdef _WIN32
        // The system's own code and words for it.
        QCOMPARE(failure.code().category(), std::system_category());
        QVERIFY(failure.code());
#else
        QCOMPARE(failure.code(), std::make_error_code(std::errc::filename_too_long));
        QVERIFY(QString::fromUtf8(failure.what()).startsWith(QStringLiteral("File name too long")));
#endif
        QVERIFY(failure.strays.empty());
    }
    QCOMPARE(entries(folder),
             (QMap<QByteArray, QByteArray>{{"a.txt", "a.txt"}, {"b.txt", "b.txt"}}));
}

void TestRenamePlan::failed_put_back_is_named_data()
{
    QTest::addColumn<int>("failing");        // the call that breaks the batch
    QTest::addColumn<int>("stuck");          // the call of the putting back that fails too
    QTest::addColumn<QByteArray>("present"); // where the stuck file stays
    // Phase 2 (calls 3 to 5) fails on c: a and b go back to temporary names (calls 6, 7), then
    // every file to its old name (calls 8, 9, 10).
    QTest::addRow("at its new name") << 5 << 7 << QByteArray("Fichier_002.txt");
    // Calls 6 and 7 bring a and b from their new names back to temporary ones, and call 8 returns
    // a to its old name. Call 9 does the same for b and fails, so b stays at its temporary name.
    QTest::addRow("at its temporary name") << 5 << 9 << QByteArray(".__tavrendo_tmp_1_");
    // Phase 1 fails on c: a and b go back (calls 3, 4).
    QTest::addRow("phase 1") << 2 << 3 << QByteArray(".__tavrendo_tmp_0_");
}

void TestRenamePlan::failed_put_back_is_named()
{
    QFETCH(int, failing);
    QFETCH(int, stuck);
    QFETCH(QByteArray, present);

    QTemporaryDir dir;
    const fs::path folder = folder_path(dir);
    const QList<QByteArray> old_names{"a.txt", "b.txt", "c.txt"};
    make_files(folder, old_names);
    const auto preview = preview_of(folder, QStringLiteral("Fichier_"), 1);
    rename_plan::Renamer renamer;
    auto calls = std::make_shared<int>(0);
    // Two calls fail here, the one that breaks the batch and one of the putting back, which
    // FailingRename cannot do.
    renamer.rename = [calls, failing, stuck](const fs::path &from, const fs::path &to) {
        const int call = (*calls)++;
        if (call == failing || call == stuck)
            return std::make_error_code(std::errc::permission_denied);
        return rename_plan::exclusive_rename(from, to);
    };
    try {
        rename_plan::carry_out(preview.mapping, renamer);
        QFAIL("the failure was not reported");
    } catch (const rename_plan::RenameFailure &failure) {
        // A failure while putting back does not end it: the other two files still return, and just
        // one is reported.
        QCOMPARE(failure.strays.size(), std::size_t(1));
        const QByteArray name = test_support::path_name(failure.strays[0].present.filename());
        QVERIFY2(name.startsWith(present), name.constData());
        QVERIFY(fs::exists(failure.strays[0].present));
        const QByteArray original = test_support::path_name(failure.strays[0].original.filename());
        // The stuck file is the only one away from its name.
        const auto after = entries(folder);
        QCOMPARE(after.size(), 3);
        for (const auto &old_name : old_names)
            QCOMPARE(after.key(old_name), old_name == original ? name : old_name);
    }
}

void TestRenamePlan::unfit_names_data()
{
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<QByteArray>("source"); // one file
    QTest::addColumn<int>("os");
    QTest::addColumn<int>("limit");      // 0: no limit known
    QTest::addColumn<QString>("reason"); // empty: every name fits
    const int windows = int(Os::Windows);
    const int other = int(Os::Other);
    QTest::addRow("fits") << "F_" << QByteArray("a.txt") << other << 255 << QString();
    // 248 letters and the seven characters of "001.txt" make exactly 255, which still fits; the
    // next row has 256.
    QTest::addRow("exactly the limit")
        << QString(248, u'x') << QByteArray("a.txt") << other << 255 << QString();
    QTest::addRow("one byte over")
        << QString(249, u'x') << QByteArray("a.txt") << other << 255
        << QStringLiteral("nom trop long pour le système de fichiers (255 au plus) : ") +
               QString(249, u'x') + QStringLiteral("001.txt");
    // é is two bytes in UTF-8 but one UTF-16 unit.
#ifndef _WIN32
    QTest::addRow("bytes on POSIX")
        << QString(127, u'é') << QByteArray("a") << other << 255
        << QStringLiteral("nom trop long pour le système de fichiers (255 au plus) : ") +
               QString(127, u'é') + QStringLiteral("001");
#endif
    // 127 letters and three digits are 130 units, well within the limit; counted in UTF-8 bytes
    // the same name would have 257.
    QTest::addRow("UTF-16 units on Windows")
        << QString(127, u'é') << QByteArray("a") << windows << 255 << QString();
    // Without a known limit the length is not judged, and a name of 403 characters passes.
    QTest::addRow("no limit known")
        << QString(400, u'x') << QByteArray("a") << other << 0 << QString();
    // The target "F001" plus 241 characters of extension is 245 long and fits. The temporary name
    // puts 26 characters before that extension, 267 in all, so phase 1 would fail. The reason
    // gives the source's name, as the temporary one is not drawn yet.
    QTest::addRow("temporary name too long")
        << "F" << (QByteArray("a.") + QByteArray(240, 'e')) << other << 255
        << QStringLiteral("nom temporaire trop long pour le système de fichiers (255 au plus) : "
                          "a.%1")
               .arg(QString(240, u'e'));
    QTest::addRow("forbidden character on Windows")
        << "a?b" << QByteArray("f") << windows << 255
        << QStringLiteral("nom refusé par Windows : a?b001");
    QTest::addRow("the same elsewhere") << "a?b" << QByteArray("f") << other << 255 << QString();
}

void TestRenamePlan::unfit_names()
{
    QFETCH(QString, prefix);
    QFETCH(QByteArray, source);
    QFETCH(int, os);
    QFETCH(int, limit);
    QFETCH(QString, reason);

    QTemporaryDir dir;
    const fs::path folder = folder_path(dir);
    make_files(folder, {source});
    // Planned with Os::Other in every row, so that the system given to unfit_name below is the
    // only thing that differs.
    const auto preview = preview_of(folder, prefix, 1, Os::Other);
    QCOMPARE(preview.mapping.size(), std::size_t(1));
    std::vector<fs::path> asked;
    // The lambda replaces the question to the file system: the limit comes from the row, and
    // `asked` records for which folder it was wanted.
    const auto found = rename_plan::unfit_name(
        preview.mapping, Os(os), [&](const fs::path &where) -> std::optional<std::size_t> {
            asked.push_back(where);
            return limit ? std::optional<std::size_t>(std::size_t(limit)) : std::nullopt;
        });
    QCOMPARE(found.value_or(QString()), reason);
    // Both files of a plan share a folder, so one question is enough. For a name Windows refuses
    // the test leaves open whether the limit was asked for at all.
    if (os != int(Os::Windows) || reason.isEmpty())
        QCOMPARE(asked, std::vector<fs::path>{folder});
}

void TestRenamePlan::foreign_entry_at_target_is_never_replaced()
{
    QTemporaryDir dir;
    const fs::path folder = folder_path(dir);
    make_files(folder, {"a.txt", "b.txt"});
    const auto preview = preview_of(folder, QStringLiteral("F"), 1);
    QVERIFY(!rename_plan::has_conflict(preview.mapping, Os::Other));

    // Another program creates the first target between the conflict test and phase 2.
    rename_plan::Renamer renamer;
    int calls = 0;
    renamer.rename = [&](const fs::path &from, const fs::path &to) {
        // Calls 0 and 1 move the two files to temporary names. Call 2 is the first rename to a
        // target, and F001.txt appears just before it, too late for has_conflict to see.
        if (calls++ == 2)
            make_files(folder, {"F001.txt"});
        return rename_plan::exclusive_rename(from, to);
    };
    QVERIFY_THROWS_EXCEPTION(rename_plan::RenameFailure,
                             rename_plan::carry_out(preview.mapping, renamer));
    // The foreign file stays as it is, and both files are back under their names.
    QCOMPARE(entries(folder),
             (QMap<QByteArray, QByteArray>{
                 {"F001.txt", "F001.txt"}, {"a.txt", "a.txt"}, {"b.txt", "b.txt"}}));
}

void TestRenamePlan::exclusive_renames_refuse_taken_names_data()
{
    QTest::addColumn<QByteArray>("taken"); // "file", "folder", "dangling" or "nul"
    QTest::addColumn<std::error_code>("expected");
    const auto exists = std::make_error_code(std::errc::file_exists);
    QTest::addRow("file") << QByteArray("file") << exists;
    QTest::addRow("folder") << QByteArray("folder") << exists;
    QTest::addRow("dangling link") << QByteArray("dangling") << exists;
    // "b\0c" would reach the system as "b": the file of that name must stay untouched.
    QTest::addRow("NUL in the name")
        << QByteArray("nul") << std::make_error_code(std::errc::invalid_argument);
}

void TestRenamePlan::exclusive_renames_refuse_taken_names()
{
    QFETCH(QByteArray, taken);
    QFETCH(std::error_code, expected);
    // Both functions must behave alike, error codes included. Each gets a fresh folder, so nothing
    // is left over from the other.
    for (auto rename : {rename_plan::exclusive_rename, rename_plan::checked_rename}) {
        QTemporaryDir dir;
        const fs::path folder = folder_path(dir);
        make_files(folder, {"a"});
        fs::path target = folder / "b";
        if (taken == "file")
            make_files(folder, {"b"});
        else if (taken == "folder")
            fs::create_directory(target);
        else if (taken == "dangling") {
            if (!test_support::make_symlink(folder / "missing", target, false))
                QSKIP(test_support::NO_SYMLINK);
        } else {
            // The file "b" is there so that a name cut off at the NUL would hit it. The length 3
            // is given by hand because QByteArray would otherwise stop reading the literal at that
            // same NUL.
            make_files(folder, {"b"});
            target = folder / bytes(QByteArray("b\0c", 3));
        }
        // A refused rename changes nothing: "a" keeps its name, and what holds "b" keeps its
        // content.
        const auto before = entries(folder);
        QCOMPARE(rename(folder / "a", target), expected);
        QCOMPARE(entries(folder), before);
    }
}

void TestRenamePlan::windows_names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("allowed");
    QTest::addRow("ordinary") << QStringLiteral("Fichier_001.txt") << true;
    QTest::addRow("device") << QStringLiteral("CON") << false;
    QTest::addRow("device with extension") << QStringLiteral("nul.txt") << false;
    // Neither the extension nor the blanks before it make a device name usable: the part before
    // the dot is compared without its trailing blanks.
    QTest::addRow("device and spaces") << QStringLiteral("AUX  .log") << false;
    QTest::addRow("numbered device") << QStringLiteral("com1") << false;
    // Windows counts the superscript digits 1 to 3 as port numbers too.
    QTest::addRow("superscript device") << QStringLiteral("LPT\u00B9.txt") << false;
    // The device names have one digit, so COM10 is an ordinary name. In the same way CONSOLE
    // merely begins like a device.
    QTest::addRow("not a device") << QStringLiteral("COM10.txt") << true;
    QTest::addRow("longer word") << QStringLiteral("CONSOLE.txt") << true;
    // On NTFS a colon separates a file from a named stream, so this would write to a stream of the
    // file "a" instead of making a file of that name.
    QTest::addRow("colon") << QStringLiteral("a:001.txt") << false;
    QTest::addRow("question mark") << QStringLiteral("a?001") << false;
    QTest::addRow("control character") << QStringLiteral("a\u0001b") << false;
    // Windows drops a dot or a blank at the end, so the file would silently get a different name
    // from the one in the plan.
    QTest::addRow("trailing dot") << QStringLiteral("a.") << false;
    QTest::addRow("trailing space") << QStringLiteral("a ") << false;
}

void TestRenamePlan::windows_names()
{
    QFETCH(QString, name);
    QFETCH(bool, allowed);
    // The check takes wide text and no Os, so these rows run on every system.
    QCOMPARE(rename_plan::allowed_on_windows(name.toStdWString()), allowed);
}

QTEST_GUILESS_MAIN(TestRenamePlan)
#include "test_rename_plan.moc"
