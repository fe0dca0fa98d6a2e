// The large-file search: the threshold, what is found and in what order, and the lines shown.
#include "common/paths.h"
#include "fixtures.h"
#include "tools/files/space/large_file_list.h"
#include "tools/files/space/large_files.h"
#include "walk_methods.h"

#include <QDir>
#include <QTest>

#include <filesystem>
#include <limits>

namespace fs = std::filesystem;
using files::LargeFile;
using platform::Os;

using test_support::Scratch;
using test_support::write_file;
using test_support::write_sparse;

namespace {

// Tests the large-file search and the helpers around it with Qt Test slots, where a slot ending in
// _data fills a table and the slot of the same name runs once per row. The search test builds a
// real folder tree on disk, searches it with the row's walk method and hands the result to
// compare_with_tree, which repeats the search through the variant that keeps the tree. The
// ordering, line and status tests work on values built in memory. The last test builds a SizeTree
// by hand and follows its nodes through the sort into the list and back.
QStringList paths_of(const std::vector<LargeFile> &found)
{
    QStringList list;
    for (const LargeFile &file : found)
        list.append(QDir::fromNativeSeparators(paths::display(file.path)));
    return list;
}

// The search that keeps every file in a tree lists the same files, sizes and errors.
void compare_with_tree(const files::LargeFileSearch &found, const fs::path &root,
                       std::uint64_t minimum, tree::WalkMethod method)
{
    // This result names its files by node index, so each index is turned back into a LargeFile
    // through the kept tree before the two searches can be compared.
    const files::LargeFileTree kept = files::find_large_file_tree(root, minimum, Os::Other, method);
    std::vector<LargeFile> listed;
    for (const std::uint32_t node : kept.found)
        listed.push_back(files::large_file(*kept.tree, node));
    // Must come before the loop: paths_of gives one text per file, so equal lists also mean equal
    // lengths, and the loop can't index past the end of found.found. A failed QCOMPARE leaves this
    // helper only; the calling test is marked as failed but runs on.
    QCOMPARE(paths_of(listed), paths_of(found.found));
    for (std::size_t i = 0; i < listed.size(); ++i)
        QCOMPARE(listed[i].size, found.found[i].size);
    QCOMPARE(kept.errors, found.errors);
}

} // namespace

class TestLargeFiles : public QObject
{
    Q_OBJECT

private slots:
    void threshold_data();
    void threshold();
    void search_data();
    void search();
    void equal_sizes_order_data();
    void equal_sizes_order();
    void line_data();
    void line();
    void status_text();
    void list_rows_and_nodes();
};

void TestLargeFiles::threshold_data()
{
    // The values in the rows carry explicit types because Qt Test wants each one to have exactly
    // its column's type; a plain 100 would be an int and be rejected.
    QTest::addColumn<std::int64_t>("mebibytes");
    QTest::addColumn<std::uint64_t>("bytes");
    QTest::addRow("default") << std::int64_t(100) << std::uint64_t(104857600);
    QTest::addRow("one") << std::int64_t(1) << std::uint64_t(1048576);
    QTest::addRow("zero") << std::int64_t(0) << std::uint64_t(0);
    // A negative count gives 0, the threshold that takes every file. Converted straight to
    // unsigned, -3 would become a huge threshold that finds nothing.
    QTest::addRow("negative") << std::int64_t(-3) << std::uint64_t(0);
    // 250000 * 1048576 = 262144000000 doesn't fit in 32 bits, and the result isn't cut down to a
    // smaller maximum.
    QTest::addRow("typed above the range") << std::int64_t(250000) << std::uint64_t(262144000000);
    // The limit is 2^64 / 2^20 = 2^44 = 17592186044416, so one less is the last count whose
    // product fits: 18446744073708503040 bytes.
    QTest::addRow("largest without overflow")
        << std::int64_t(17592186044415) << std::uint64_t(17592186044415) * 1048576;
    // 2^44 * 2^20 is 2^64, which would wrap round to 0 and take every file. The result stays at
    // the largest 64-bit value instead.
    QTest::addRow("first that would overflow")
        << std::int64_t(17592186044416) << std::numeric_limits<std::uint64_t>::max();
    QTest::addRow("largest number")
        << std::numeric_limits<std::int64_t>::max() << std::numeric_limits<std::uint64_t>::max();
}

void TestLargeFiles::threshold()
{
    QFETCH(std::int64_t, mebibytes);
    QFETCH(std::uint64_t, bytes);
    QCOMPARE(files::threshold_bytes(mebibytes), bytes);
}

void TestLargeFiles::search_data()
{
    test_support::add_walk_methods();
}

void TestLargeFiles::search()
{
    QFETCH(tree::WalkMethod, method);
    Scratch scratch;
    // A reference into scratch, so scratch has to live as long as root is used.
    const fs::path &root = scratch.root;
    fs::create_directories(root / "films" / "old");
    fs::create_directory(root / "elsewhere");
    write_sparse(root / "films" / "exact.iso", 104857600); // the threshold itself
    write_sparse(root / "films" / "short.iso", 104857599); // one byte less
    write_sparse(root / "films" / "old" / "big.mkv", 157286400);
    // 200 MiB, placed outside films so that a search of films can reach it only through the links.
    write_sparse(root / "elsewhere" / "target.bin", 209715200);
#ifdef _WIN32
    const fs::path odd_name = test_support::native_name("café.iso");
    const QString odd_text = QStringLiteral("/café.iso");
#else
    // 0xE9 opens a three-byte sequence in UTF-8, and the '.' after it can't continue one.
    const fs::path odd_name = "caf\xE9.iso"; // not valid UTF-8
    // fromUtf8 puts U+FFFD in place of the bad byte, and paths::display is expected to do the
    // same. The lines of the list differ: line_data expects the byte written out as \xE9.
    const QString odd_text = QString::fromUtf8("/caf\xE9.iso");
#endif
    // 120 MiB, between big.mkv and exact.iso, which fixes its place in the expected order.
    write_sparse(root / "films" / odd_name, 125829120);
    using test_support::make_symlink;
    // True only when all three links were made. The last argument is true just for the link to a
    // folder, since Windows has separate kinds of link for files and folders.
    const bool links =
        make_symlink(root / "elsewhere" / "target.bin", root / "films" / "link.bin", false) &&
        make_symlink(root / "nowhere", root / "films" / "broken", false) &&
        make_symlink(root / "elsewhere", root / "films" / "folder-link", true);

    const files::LargeFileSearch found =
        files::find_large_files(root / "films", 104857600, Os::Other, method);

    const QString films = QDir::fromNativeSeparators(paths::display(root / "films"));
    // Largest first: 150, 120, then 100 MiB. The threshold is inclusive, so exact.iso is in and
    // short.iso is out. The folder link must not be entered, or folder-link/target.bin would be
    // listed as well.
    QStringList expected{films + QStringLiteral("/old/big.mkv"), films + odd_text,
                         films + QStringLiteral("/exact.iso")};
    // Without links (Windows without the developer mode, Wine) the rest is the same.
    if (links)
        expected.prepend(films + QStringLiteral("/link.bin"));
    QCOMPARE(paths_of(found.found), expected);
    if (links)
        QCOMPARE(found.found[0].size, std::uint64_t(209715200)); // with its target's size
    // Compared as a path too, because the display text has lost the raw byte: the search has to
    // hand back the name exactly as it is on disk. With links, link.bin comes first and moves this
    // entry from 1 to 2.
    QCOMPARE(found.found[links ? 2 : 1].path, root / "films" / odd_name);
    QCOMPARE(found.errors, std::uint64_t(links ? 1 : 0)); // the broken link
    compare_with_tree(found, root / "films", 104857600, method);

    // The target has its own line when it lies in the tree too.
    const auto all = files::find_large_files(root, 209715200, Os::Other, method);
    QCOMPARE(all.found.size(), std::size_t(links ? 2 : 1));
    // With links, target.bin and films/link.bin are both listed at 209715200 bytes, so this also
    // checks that the two searches order equal sizes alike.
    compare_with_tree(all, root, 209715200, method);

    // Threshold 0 takes every file, empty ones included.
    write_file(root / "elsewhere" / "empty", "");
    // The two files are target.bin and the empty one just written.
    QCOMPARE(files::find_large_files(root / "elsewhere", 0, Os::Other, method).found.size(),
             std::size_t(2));
}

void TestLargeFiles::equal_sizes_order_data()
{
    // Each row gives its paths in an order other than the expected one, so a sort that left equal
    // sizes where they were would fail.
    QTest::addColumn<Os>("os");
    QTest::addColumn<QStringList>("paths");
    QTest::addColumn<QStringList>("expected");
    QTest::addRow("descending path")
        << Os::Other << QStringList{QStringLiteral("/d/a/y.iso"), QStringLiteral("/d/b/x.iso")}
        << QStringList{QStringLiteral("/d/b/x.iso"), QStringLiteral("/d/a/y.iso")};
    // By component: "a-b" comes after "a" although '-' sorts before '/'.
    QTest::addRow("component by component")
        << Os::Other
        << QStringList{QStringLiteral("/d/a-b/z"), QStringLiteral("/d/a/y"),
                       QStringLiteral("/d/b/x")}
        << QStringList{QStringLiteral("/d/b/x"), QStringLiteral("/d/a-b/z"),
                       QStringLiteral("/d/a/y")};
    // Descending code points: é is U+00E9, a is U+0061 and B is U+0042. Ignoring case would put B
    // before a.
    QTest::addRow("code points, case counts")
        << Os::Other
        << QStringList{QStringLiteral("/d/B/x"), QStringLiteral("/d/a/y"), QStringLiteral("/d/é/w")}
        << QStringList{QStringLiteral("/d/é/w"), QStringLiteral("/d/a/y"),
                       QStringLiteral("/d/B/x")};
    QTest::addRow("windows") << Os::Windows
                             << QStringList{QStringLiteral("D:\\a\\y.iso"),
                                            QStringLiteral("D:\\b\\x.iso")}
                             << QStringList{QStringLiteral("D:\\b\\x.iso"),
                                            QStringLiteral("D:\\a\\y.iso")};
    // Ignoring case, the order is C, B, a. By code point the lower-case "d:" would rank above "D:"
    // and put the last path first.
    QTest::addRow("windows ignores case")
        << Os::Windows
        << QStringList{QStringLiteral("d:\\a\\y.iso"), QStringLiteral("D:\\B\\x.iso"),
                       QStringLiteral("D:\\C\\z.iso")}
        << QStringList{QStringLiteral("D:\\C\\z.iso"), QStringLiteral("D:\\B\\x.iso"),
                       QStringLiteral("d:\\a\\y.iso")};
    // "D:/a/y" has forward slashes, so both separators have to split components before "a" can be
    // compared with "a-b". The path's own text comes out unchanged.
    QTest::addRow("windows by component")
        << Os::Windows
        << QStringList{QStringLiteral("D:\\a-b\\z"), QStringLiteral("D:/a/y"),
                       QStringLiteral("D:\\b\\x")}
        << QStringList{QStringLiteral("D:\\b\\x"), QStringLiteral("D:\\a-b\\z"),
                       QStringLiteral("D:/a/y")};
}

void TestLargeFiles::equal_sizes_order()
{
    QFETCH(Os, os);
    QFETCH(QStringList, paths);
    QFETCH(QStringList, expected);
    std::vector<LargeFile> found;
    for (const QString &path : paths)
        found.push_back({4096, paths::from_text(path)});
    found.push_back({1, "/z/smallest"});
    // Size has to outrank path: in the descending path order of the Os::Other rows, /z/smallest
    // would come first and /a/largest last. Inserting at begin() + 1 needs one element already
    // there, which the push_back above provides.
    found.insert(found.begin() + 1, {8192, "/a/largest"});

    files::sort_large_files(found, os);

    QCOMPARE(found.front().path, fs::path("/a/largest"));
    QCOMPARE(found.back().path, fs::path("/z/smallest"));
    QStringList middle;
    // Leaves out the two markers at the ends, so only the files of equal size are compared with
    // the row.
    for (std::size_t i = 1; i + 1 < found.size(); ++i)
        middle.append(paths::display(found[i].path));
    QCOMPARE(middle, expected);
}

void TestLargeFiles::line_data()
{
    QTest::addColumn<std::uint64_t>("size");
    QTest::addColumn<QByteArray>("path"); // native bytes
    QTest::addColumn<Os>("os");
    QTest::addColumn<QString>("line");
    // The number is in units of 1048576 bytes with one decimal, right-aligned in ten characters:
    // 157286400 / 1048576 = 150.0, so five spaces come before it.
    QTest::addRow("150 MiB") << std::uint64_t(157286400) << QByteArray("/data/film.iso")
                             << Os::Other << QStringLiteral("     150.0 Mo   /data/film.iso");
    QTest::addRow("threshold") << std::uint64_t(104857600) << QByteArray("/x") << Os::Other
                               << QStringLiteral("     100.0 Mo   /x");
    // 104857599 / 1048576 is 99.999999..., which rounds to 100.0. A file just under the threshold
    // therefore reads like one that meets it.
    QTest::addRow("one byte less") << std::uint64_t(104857599) << QByteArray("/x") << Os::Other
                                   << QStringLiteral("     100.0 Mo   /x");
    QTest::addRow("empty") << std::uint64_t(0) << QByteArray("./e") << Os::Other
                           << QStringLiteral("       0.0 Mo   ./e");
    // 262144 / 1048576 is exactly 0.25, halfway between 0.2 and 0.3; the even last digit wins.
    QTest::addRow("tie to even") << std::uint64_t(262144) << QByteArray("/q") << Os::Other
                                 << QStringLiteral("       0.2 Mo   /q");
    // 10485760000000000 / 1048576 = 10000000000, thirteen characters with its decimal. The field
    // grows rather than cutting digits off.
    QTest::addRow("wider than the field") << std::uint64_t(10485760000000000) << QByteArray("/h")
                                          << Os::Other << QStringLiteral("10000000000.0 Mo   /h");
    // The Os value decides the separators, not the system the test runs on, so this row holds
    // everywhere.
    QTest::addRow("windows separators")
        << std::uint64_t(1572864) << QByteArray("D:/data\\sub/a.iso") << Os::Windows
        << QStringLiteral("       1.5 Mo   D:\\data\\sub\\a.iso");
#ifdef _WIN32 // the name reaches Windows as UTF-16, the byte already replaced
    const QString odd = QStringLiteral("       1.0 Mo   /d/caf\uFFFD");
#else // shown as the byte it is
    const QString odd = QStringLiteral("       1.0 Mo   /d/caf\\xE9");
#endif
    QTest::addRow("not valid UTF-8")
        << std::uint64_t(1048576) << QByteArray("/d/caf\xE9") << Os::Other << odd;
    // The bytes E2 80 AE are U+202E, the right-to-left override. Shown raw, the line break would
    // split the row and the override would reverse the text after it, so both are written out
    // visibly.
    QTest::addRow("line break and override")
        << std::uint64_t(1048576) << QByteArray("/d/a\n\xE2\x80\xAE") << Os::Other
        << QStringLiteral("       1.0 Mo   /d/a\\n⟨U+202E⟩");
}

void TestLargeFiles::line()
{
    QFETCH(std::uint64_t, size);
    QFETCH(QByteArray, path);
    QFETCH(Os, os);
    QFETCH(QString, line);
    QCOMPARE(files::large_file_line({size, fs::path(test_support::native_name(path))}, os), line);
}

void TestLargeFiles::status_text()
{
    // The form "fichier(s)" serves every count, so there is no separate singular or plural to
    // test.
    QCOMPARE(files::large_files_status(0, 0),
             QStringLiteral("0 fichier(s) trouvé(s) — 0 erreur(s) d'accès"));
    QCOMPARE(files::large_files_status(12, 3),
             QStringLiteral("12 fichier(s) trouvé(s) — 3 erreur(s) d'accès"));
}

void TestLargeFiles::list_rows_and_nodes()
{
    // Two files of one name and size in two folders, one under the threshold, in a tree walked
    // the other way round from the list's order.
    files::SizeTreeBuilder builder;
    // These paths are relative; finish() is given the root, which makes this one /d/a/pareil.iso.
    builder.add(fs::path("a/pareil.iso").native(), 300);
    builder.add(fs::path("a/petit").native(), 10);
    builder.add(fs::path("b/pareil.iso").native(), 300);
    builder.add(fs::path("gros.iso").native(), 500);
    const auto tree = std::make_shared<const files::SizeTree>(builder.finish("/d"));
    std::vector<std::uint32_t> nodes;
    std::uint32_t small = files::SizeTree::NONE;
    for (std::uint32_t node = 1; node < tree->count(); ++node) {
        if (tree->node(node).folder)
            continue;
        // The size is dereferenced, so folders are skipped first. 300, 300 and 500 pass; 10
        // doesn't and is remembered as small, a file of the tree that the list won't hold.
        if (*tree->listed_size(node) >= 100)
            nodes.push_back(node);
        else
            small = node;
    }
    // Sorts the node indexes in place. Row r of the list then stands for nodes[r], which the loop
    // below checks in both directions.
    files::sort_large_files(*tree, nodes, Os::Other);

    LargeFileList list(nullptr, Os::Other);
    list.set_files(tree, nodes);
    QStringList lines;
    for (int row = 0; row < list.rowCount(); ++row) {
        lines.append(QDir::fromNativeSeparators(list.index(row).data().toString()));
        QCOMPARE(list.row_of(nodes[std::size_t(row)]), row);
        QCOMPARE(list.file(row).path, tree->path(nodes[std::size_t(row)]));
    }
    // 500 and 300 bytes both read as 0.0, so only the order tells them apart: the larger first,
    // then b before a as the path decides between equal sizes.
    QCOMPARE(lines, (QStringList{QStringLiteral("       0.0 Mo   /d/gros.iso"),
                                 QStringLiteral("       0.0 Mo   /d/b/pareil.iso"),
                                 QStringLiteral("       0.0 Mo   /d/a/pareil.iso")}));
    // A node can be in the tree without being in the list; -1 says so.
    QCOMPARE(list.row_of(small), -1);
    QCOMPARE(list.row_of(tree->node(files::SizeTree::ROOT).first_child), -1); // a folder
    QVERIFY(!(list.flags(list.index(0)) & Qt::ItemIsEditable));

    // Without a tree the nodes mean nothing, so the list has to come out empty even though nodes
    // still has entries, and the earlier node-to-row lookup has to be forgotten too.
    list.set_files(nullptr, nodes);
    QCOMPARE(list.rowCount(), 0);
    QCOMPARE(list.row_of(nodes[0]), -1);
}

QTEST_GUILESS_MAIN(TestLargeFiles)
#include "test_large_files.moc"
