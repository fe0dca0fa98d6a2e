// The sizes behind the disk map, the families of files and the layout of the rectangles.
#include "fixtures.h"
#include "tools/files/space/file_kinds.h"
#include "tools/files/space/large_files.h"
#include "tools/files/space/size_tree.h"
#include "tools/files/space/treemap_layout.h"
#include "walk_methods.h"

#include <QTest>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <numeric>
#include <optional>
#include <thread>

namespace fs = std::filesystem;
using files::Family;
using files::SizeTree;

// Lets these types be used as columns of the data tables and fetched back by the tests.
Q_DECLARE_METATYPE(files::Family)
Q_DECLARE_METATYPE(std::vector<std::uint64_t>)

namespace {

// Each call here uses the result while the path passed in still exists, so the tests do not depend
// on whether a NativeName has its own copy of the characters.
files::NativeName native(const fs::path &name_holder)
{
    return files::NativeName(name_holder.native());
}

// "name size" of each child of a folder, in the tree's order.
QStringList listing(const SizeTree &tree, std::uint32_t folder)
{
    QStringList out;
    const SizeTree::Node &node = tree.node(folder);
    // The children of a folder sit next to each other in the tree, so a first index and a count
    // are enough to reach them.
    for (std::uint32_t i = node.first_child; i < node.first_child + node.child_count; ++i)
        out.append(QString::fromStdString(fs::path(fs::path::string_type(tree.name(i))).string()) +
                   (tree.node(i).folder ? QStringLiteral("/ ") : QStringLiteral(" ")) +
                   QString::number(tree.node(i).size));
    // Sorted as text, so the expected lists are alphabetical whatever order the tree holds its
    // nodes in.
    out.sort();
    return out;
}

// The area of the rectangles laid out right inside cell `parent` (-1: the map itself).
double children_area(const std::vector<files::MapCell> &cells, int parent)
{
    // Cells come with each folder directly before its contents, so the contents end at the first
    // cell less deep than they are. With depths 0, 0, 1, 1, 0 and parent 1, the sum takes cells 2
    // and 3 and stops at 4. For -1 the loop starts at cell 0 and nothing is shallow enough to stop
    // it.
    const int depth = parent < 0 ? 0 : cells[std::size_t(parent)].depth + 1;
    double area = 0;
    for (std::size_t i = std::size_t(parent + 1); i < cells.size(); ++i) {
        if (cells[i].depth < depth)
            break;
        // Deeper cells are skipped: their area is already part of the folder that holds them.
        if (cells[i].depth == depth)
            area += cells[i].rect.width() * cells[i].rect.height();
    }
    return area;
}

} // namespace

// The tests go up in layers: the rectangles from bare sizes, the family from a name, the tree from
// files added by hand or by a real walk, then the map laid out from a tree. The last ones feed
// single entries and Windows attributes directly, so those cases need no such files on the disk.
class TestDiskMap : public QObject
{
    Q_OBJECT

private slots:
    void squarified_data();
    void squarified();
    void zero_and_tiny_take_no_room();
    void families_data();
    void families();
    void tree_from_a_search();
    void tree_from_many_threads();
    void map_of_a_tree();
    void links_take_their_own_size_data();
    void links_take_their_own_size();
    void small_files_fill_their_folder();
    void walked_entries_data();
    void walked_entries();
    void windows_links_data();
    void windows_links();
};

void TestDiskMap::squarified_data()
{
    QTest::addColumn<std::vector<std::uint64_t>>("sizes");
    QTest::addColumn<QRectF>("area");
    QTest::addRow("one") << std::vector<std::uint64_t>{42} << QRectF(0, 0, 300, 200);
    QTest::addRow("equal") << std::vector<std::uint64_t>(12, 5) << QRectF(10, 20, 400, 300);
    // The sizes add up to 24 over 240,000 square pixels, so one unit is worth 10,000 and the first
    // rectangle 60,000.
    QTest::addRow("classic") << std::vector<std::uint64_t>{6, 6, 4, 3, 2, 2, 1}
                             << QRectF(0, 0, 600, 400);
    QTest::addRow("tall") << std::vector<std::uint64_t>{900, 50, 30, 10, 5, 5}
                          << QRectF(0, 0, 80, 700);
    // The last size gets less than two square pixels beside a rectangle that takes nearly
    // everything: a hard case for rounding.
    QTest::addRow("one dominant") << std::vector<std::uint64_t>{1000000, 3, 2, 1}
                                  << QRectF(0, 0, 1600, 1000);
    std::vector<std::uint64_t> many(500);
    // Integer division makes the sizes fall from 100000 to 200. Like the other lists given to
    // squarify here, this one never rises.
    for (std::size_t i = 0; i < many.size(); ++i)
        many[i] = 100000 / (i + 1);
    QTest::addRow("many falling") << many << QRectF(5, 5, 1200, 800);
}

void TestDiskMap::squarified()
{
    QFETCH(std::vector<std::uint64_t>, sizes);
    QFETCH(QRectF, area);
    const std::vector<QRectF> rects = files::squarify(sizes, area);
    // One rectangle for each size, at the same index; the checks below pair them that way.
    QCOMPARE(rects.size(), sizes.size());
    // The 0.0 makes the sum run in double; a plain 0 would add up in int.
    const double total = std::accumulate(sizes.begin(), sizes.end(), 0.0);
    const double scale = area.width() * area.height() / total;
    double covered = 0;
    for (std::size_t i = 0; i < rects.size(); ++i) {
        const QRectF &r = rects[i];
        // Each area matches its size within one pixel, inside the area.
        QVERIFY2(std::abs(r.width() * r.height() - double(sizes[i]) * scale) <= 1.0,
                 qPrintable(QStringLiteral("rectangle %1").arg(i)));
        // The small margin allows for rounding when edges are computed by adding up widths and
        // heights.
        QVERIFY(r.left() >= area.left() - 1e-6 && r.top() >= area.top() - 1e-6);
        QVERIFY(r.right() <= area.right() + 1e-6 && r.bottom() <= area.bottom() + 1e-6);
        covered += r.width() * r.height();
        // Each pair is compared once. Neighbours share an edge, so rounding may leave a sliver of
        // overlap; only its area is bounded.
        for (std::size_t j = 0; j < i; ++j) {
            const QRectF overlap = r.intersected(rects[j]);
            QVERIFY2(overlap.width() * overlap.height() < 1e-6,
                     qPrintable(QStringLiteral("%1 over %2").arg(i).arg(j)));
        }
    }
    // With no overlap and nothing outside, a sum equal to the whole area means that no gap is
    // left.
    QVERIFY(std::abs(covered - area.width() * area.height()) <= 1.0);
    // The same sizes give the same rectangles.
    QCOMPARE(files::squarify(sizes, area), rects);
}

void TestDiskMap::zero_and_tiny_take_no_room()
{
    const std::vector<std::uint64_t> sizes{1000, 500, 0, 0};
    const auto rects = files::squarify(sizes, QRectF(0, 0, 150, 100));
    // A size of zero still has its entry in the result, an empty rectangle, so the indexes keep
    // matching.
    QVERIFY(rects[2].isEmpty() && rects[3].isEmpty());
    // The two others share the full 150 by 100, as if the zeros were not there.
    QCOMPARE(rects[0].width() * rects[0].height() + rects[1].width() * rects[1].height(), 15000.0);
    // Below the smallest area, nothing more is placed: the rest stays to the folder.
    const std::vector<std::uint64_t> falling{10000, 5000, 2, 1};
    // One unit is worth almost one square pixel here, so the sizes 2 and 1 fall below the limit of
    // 9.
    const auto kept = files::squarify(falling, QRectF(0, 0, 150, 100), 9);
    QVERIFY(!kept[0].isEmpty() && !kept[1].isEmpty());
    QVERIFY(kept[2].isEmpty() && kept[3].isEmpty());
    // Bytes left out by the caller keep their share of the area, unfilled.
    const auto shared =
        files::squarify(std::vector<std::uint64_t>{100, 100}, QRectF(0, 0, 100, 100), 0, 200);
    // The 200 bytes left out count in the total: 10,000 square pixels over 400 bytes make 25 a
    // byte, so 2,500 for each file and half of the area left free.
    QCOMPARE(shared[0].width() * shared[0].height(), 2500.0);
    QCOMPARE(shared[1].width() * shared[1].height(), 2500.0);
    QVERIFY(!shared[0].intersects(shared[1]));
    // A total of zero gives no scale to divide by; the result must be empty rectangles, not
    // invalid ones.
    QVERIFY(files::squarify(std::vector<std::uint64_t>{0, 0}, QRectF(0, 0, 10, 10))[0].isEmpty());
}

void TestDiskMap::families_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Family>("family");
    QTest::addRow("jpg") << QStringLiteral("vacances.jpg") << Family::Images;
    // The case of an extension does not matter, neither here nor in the mixed case of clip.Mp4.
    QTest::addRow("upper case") << QStringLiteral("IMG_0001.JPEG") << Family::Images;
    QTest::addRow("png") << QStringLiteral("icone.png") << Family::Images;
    QTest::addRow("mkv") << QStringLiteral("film.mkv") << Family::Videos;
    QTest::addRow("mp4") << QStringLiteral("clip.Mp4") << Family::Videos;
    QTest::addRow("flac") << QStringLiteral("piste.flac") << Family::Audio;
    QTest::addRow("mp3") << QStringLiteral("chanson.mp3") << Family::Audio;
    QTest::addRow("zip") << QStringLiteral("sauvegarde.zip") << Family::Archives;
    QTest::addRow("tar.gz") << QStringLiteral("sources.tar.gz") << Family::Archives;
    QTest::addRow("iso") << QStringLiteral("disque.iso") << Family::Archives;
    QTest::addRow("pdf") << QStringLiteral("facture.pdf") << Family::Documents;
    QTest::addRow("docx") << QStringLiteral("lettre.docx") << Family::Documents;
    QTest::addRow("cpp") << QStringLiteral("main.cpp") << Family::Code;
    QTest::addRow("py") << QStringLiteral("outil.py") << Family::Code;
    QTest::addRow("exe") << QStringLiteral("setup.exe") << Family::Programs;
    QTest::addRow("so") << QStringLiteral("libz.so") << Family::Programs;
    QTest::addRow("no extension") << QStringLiteral("Makefile") << Family::Other;
    // The only dot opens the name, so what follows it is not taken for an extension of a known
    // family.
    QTest::addRow("hidden, no extension") << QStringLiteral(".bashrc") << Family::Other;
    QTest::addRow("trailing dot") << QStringLiteral("nom.") << Family::Other;
    QTest::addRow("unknown") << QStringLiteral("donnees.xyz") << Family::Other;
    // The extension begins with a known one; it must not be cut down to its first letters and
    // matched.
    QTest::addRow("too long") << QStringLiteral("a.jpgjpgjpgjpgjpg") << Family::Other;
    QTest::addRow("accented") << QStringLiteral("photo.jpé") << Family::Other;
}

void TestDiskMap::families()
{
    QFETCH(QString, name);
    QFETCH(Family, family);
    // Built from UTF-16 so that the accented name is right on Windows too, where a narrow string
    // would be read in the system's code page. The variable keeps the characters alive during the
    // call below.
    const fs::path holder = fs::path(name.toStdU16String());
    QCOMPARE(files::family_of(native(holder)), family);
}

void TestDiskMap::tree_from_a_search()
{
    test_support::Scratch scratch;
    const fs::path root = scratch.root / "T";
    test_support::write_file(root / "a.txt", QByteArray(10, 'a'));
    test_support::write_file(root / "vide.bin", {});
    test_support::write_file(root / "photos" / "p1.jpg", QByteArray(300, 'p'));
    test_support::write_file(root / "photos" / "p2.jpg", QByteArray(200, 'p'));
    test_support::write_file(root / "photos" / "2024" / "p3.png", QByteArray(50, 'p'));
    test_support::write_file(root / "x" / "y" / "z" / "fond.mkv", QByteArray(7, 'v'));
    fs::create_directories(root / "rien");

    // Every walk method must give the same list and the same tree from the same files.
    for (const test_support::NamedWalk &walk : test_support::WALK_METHODS) {
        const tree::WalkMethod method = walk.method;
        // A new builder for each walk, so that a tree holds the files of one walk only.
        files::SizeTreeBuilder builder;
        // The list keeps only its threshold; the tree takes every file of the same walk.
        const auto search =
            files::find_large_files(root, 250, platform::current_os(), method, nullptr, &builder);
        // Only p1.jpg, with 300 bytes, reaches the threshold of 250.
        QCOMPARE(search.found.size(), std::size_t(1));
        const SizeTree tree = builder.finish(root);
        // 10 + 0 + 300 + 200 + 50 + 7: files under the list's threshold count in the tree.
        QCOMPARE(tree.node(SizeTree::ROOT).size, 567u);
        // A folder's size takes in its subfolders: photos has 500 bytes of its own files and 50
        // from 2024. The empty file keeps its node, with size 0.
        QCOMPARE(listing(tree, SizeTree::ROOT),
                 (QStringList{QStringLiteral("a.txt 10"), QStringLiteral("photos/ 550"),
                              QStringLiteral("vide.bin 0"), QStringLiteral("x/ 7")}));
        // Looks among the direct children only, which is why z below is reached one level at a
        // time.
        const std::uint32_t photos = tree.child(SizeTree::ROOT, native(fs::path("photos")));
        QVERIFY(photos != SizeTree::NONE);
        QCOMPARE(listing(tree, photos),
                 (QStringList{QStringLiteral("2024/ 50"), QStringLiteral("p1.jpg 300"),
                              QStringLiteral("p2.jpg 200")}));
        const std::uint32_t year = tree.child(photos, native(fs::path("2024")));
        QCOMPARE(tree.node(year).parent, photos);
        // The path starts with the root given to finish; the names of the parents follow.
        QCOMPARE(tree.path(year), root / "photos" / "2024");
        const std::uint32_t z = tree.child(
            tree.child(tree.child(SizeTree::ROOT, native(fs::path("x"))), native(fs::path("y"))),
            native(fs::path("z")));
        QCOMPARE(listing(tree, z), QStringList{QStringLiteral("fond.mkv 7")});
        // z has a single child, so its first child is the file.
        QCOMPARE(tree.path(tree.node(z).first_child), root / "x" / "y" / "z" / "fond.mkv");
        // A folder without files brings nothing to the map.
        QCOMPARE(tree.child(SizeTree::ROOT, native(fs::path("rien"))), SizeTree::NONE);
        // Indexed by family, and summed through all levels below the folder: the 550 bytes of
        // images include the one in 2024.
        const auto totals = files::family_totals(tree, SizeTree::ROOT);
        QCOMPARE(totals[std::size_t(Family::Images)], 550u);
        QCOMPARE(totals[std::size_t(Family::Videos)], 7u);
        QCOMPARE(totals[std::size_t(Family::Documents)], 10u);
        // vide.bin adds nothing to any family, having no bytes.
        QCOMPARE(totals[std::size_t(Family::Other)], 0u);
    }
}

void TestDiskMap::tree_from_many_threads()
{
    // Two threads adding the files of their own folders, the same folder names met by both.
    files::SizeTreeBuilder builder;
    // Names are given relative to the root, and the folders on the way are never added themselves:
    // the tree makes them from the names.
    const auto add_folder = [&builder](const std::string &folder, int count) {
        for (int i = 0; i < count; ++i)
            builder.add(fs::path(folder + "/f" + std::to_string(i)).native(), 2);
    };
    std::thread other([&] {
        for (int f = 0; f < 50; ++f)
            add_folder("a/b" + std::to_string(f), 10);
    });
    // Runs on the main thread while the other one adds under the same folder "a", so the two must
    // end up with one shared node for it.
    for (int f = 0; f < 50; ++f)
        add_folder("a/c" + std::to_string(f), 10);
    // Both threads must be done before finish is called, or files could still be arriving.
    other.join();
    // A name without a folder goes directly under the root.
    builder.add(fs::path("seul").native(), 5);
    // Enough files in one folder to fill several blocks of the gathering, long names among them.
    const std::string long_name(250, 'n');
    for (int i = 0; i < 20000; ++i)
        builder.add(fs::path("grand/" + long_name + std::to_string(i)).native(), 1);
    const SizeTree tree = builder.finish("R");
    // 1,000 files of 2 bytes from the two threads, 5 bytes for "seul" and 20,000 files of 1 byte.
    QCOMPARE(tree.node(SizeTree::ROOT).size, 22005u);
    const std::uint32_t big = tree.child(SizeTree::ROOT, native(fs::path("grand")));
    QCOMPARE(std::uint32_t(tree.node(big).child_count), 20000u);
    // Files of equal size added by one thread keep the order in which they came: the name ending
    // in 10 follows the one ending in 9, where an alphabetical order would put it before.
    for (std::uint32_t i = 0; i < 20000; ++i)
        QVERIFY(tree.name(tree.node(big).first_child + i) ==
                native(fs::path(long_name + std::to_string(i))));
    const std::uint32_t a = tree.child(SizeTree::ROOT, native(fs::path("a")));
    QCOMPARE(std::uint32_t(tree.node(a).child_count), 100u);
    QCOMPARE(tree.node(a).size, 2000u);
    // The root, its three children, the 100 folders under "a", their 1,000 files and the 20,000
    // files of "grand". A folder met by both threads and stored twice would show here.
    QCOMPARE(tree.count(), std::size_t(1 + 3 + 100 + 1000 + 20000));
}

void TestDiskMap::map_of_a_tree()
{
    files::SizeTreeBuilder builder;
    builder.add(fs::path("grand.mkv").native(), 6000);
    builder.add(fs::path("d/un.txt").native(), 3000);
    builder.add(fs::path("d/deux.txt").native(), 1000);
    builder.add(fs::path("miette.bin").native(), 1);
    builder.add(fs::path("vide").native(), 0);
    const SizeTree tree = builder.finish("R");
    files::MapMetrics metrics;
    // The height of the name strip is fixed because the checks below compute with it; the other
    // measures keep their defaults.
    metrics.header = 10;
    const auto cells = files::lay_out_map(tree, SizeTree::ROOT, QRectF(0, 0, 200, 100), metrics);
    QStringList seen;
    for (const files::MapCell &cell : cells) {
        seen.append(
            QString::fromStdString(fs::path(fs::path::string_type(tree.name(cell.node))).string()) +
            u' ' + QString::number(cell.depth));
        // No cell may be narrower or lower than 3 pixels. The crumb would have about 2 square
        // pixels in all, too few for such a cell.
        QVERIFY(cell.rect.width() >= 3 && cell.rect.height() >= 3);
    }
    // Largest first, the folder before its files; the crumb and the empty file take no room.
    QCOMPARE(seen, (QStringList{QStringLiteral("grand.mkv 0"), QStringLiteral("d 0"),
                                QStringLiteral("un.txt 1"), QStringLiteral("deux.txt 1")}));
    QCOMPARE(cells[0].family, Family::Videos);
    QVERIFY(cells[1].folder && cells[1].header);
    // A folder's files lie inside it, under its name strip.
    const QRectF inside = cells[1].rect.adjusted(1, 1 + 10, -1, -1);
    // The frame takes one pixel on each side, and the strip 10 more at the top.
    QVERIFY(inside.contains(cells[2].rect) && inside.contains(cells[3].rect));
    // The crumb still counts in the total of 10001, although it is not drawn.
    QCOMPARE(cells[0].rect.width() * cells[0].rect.height(), 20000.0 * 6000 / 10001);
    // Zoomed into the folder, its files fill the area.
    const auto zoomed = files::lay_out_map(tree, cells[1].node, QRectF(0, 0, 100, 100), metrics);
    QCOMPARE(zoomed.size(), std::size_t(2));
    // 3000 of 4000 bytes over the full 10,000 square pixels: the folder zoomed into loses nothing
    // to a frame or a strip of its own.
    QCOMPARE(zoomed[0].rect.width() * zoomed[0].rect.height(), 7500.0);
    // A tree with only its root has no cells to give.
    QVERIFY(files::lay_out_map(SizeTree("R"), SizeTree::ROOT, QRectF(0, 0, 100, 100)).empty());
}

void TestDiskMap::links_take_their_own_size_data()
{
    // Fills the "method" column, so the test below runs again for each walk method.
    test_support::add_walk_methods();
}

void TestDiskMap::links_take_their_own_size()
{
    QFETCH(tree::WalkMethod, method);
    test_support::Scratch scratch;
    const fs::path root = scratch.root / "T";
    const fs::path outside = scratch.root / "dehors" / "disque.img";
    fs::create_directories(root / "sous");
    // Made first, while its target does not exist yet, because it also tells whether links can be
    // created here; if not, the test is skipped before anything is written.
    if (!test_support::make_symlink(outside, root / "loin.img", false))
        QSKIP(test_support::NO_SYMLINK);
    constexpr std::uint64_t TEBIBYTE = 1ull << 40;
    // The file has the length of a tebibyte without its bytes being written, so a link counted by
    // its target would stand out at once.
    test_support::write_sparse(outside, TEBIBYTE);
    test_support::write_file(root / "a.bin", QByteArray(100, 'a'));
    QVERIFY(test_support::make_symlink(root / "a.bin", root / "sous" / "lien.bin", false));
    // Nothing is called "rien" in this folder, so this link is broken.
    QVERIFY(test_support::make_symlink(root / "rien", root / "casse", false));

    files::SizeTreeBuilder builder;
    // A threshold of 0 lets every readable file into the list.
    const auto search =
        files::find_large_files(root, 0, platform::current_os(), method, nullptr, &builder);
    // The list follows the links: each under its own path, with its target's size.
    QCOMPARE(search.found.size(), std::size_t(3));
    // Largest first. The two entries of 100 bytes are a.bin and the link to it, and their order is
    // not checked. The broken link is not listed; it is the one error.
    QCOMPARE(search.found[0].path, root / "loin.img");
    QCOMPARE(search.found[0].size, TEBIBYTE);
    QCOMPARE(search.found[1].size, 100u);
    QCOMPARE(search.found[2].size, 100u);
    QCOMPARE(search.errors, 1u);

    // The map counts the space the folder takes: a link by its own size, the length of the path
    // it holds (a Windows listing says 0), a broken one too; the file linked is counted once.
    const auto own = [](const fs::path &target) {
#ifdef _WIN32
        Q_UNUSED(target);
        return std::uint64_t(0);
#else
        // On these systems the size of a symbolic link is the number of bytes in the path it
        // holds.
        return std::uint64_t(target.native().size());
#endif
    };
    const SizeTree tree = builder.finish(root);
    const auto totals = files::family_totals(tree, SizeTree::ROOT);
    // A link is put in a family by its own name: lien.bin joins a.bin under programs, while casse
    // and loin.img go to the others. The tebibyte outside appears in neither sum.
    QCOMPARE(totals[std::size_t(Family::Other)], own(root / "rien") + own(outside));
    QCOMPARE(totals[std::size_t(Family::Programs)], 100 + own(root / "a.bin"));
    QCOMPARE(listing(tree, SizeTree::ROOT),
             (QStringList{QStringLiteral("a.bin 100"),
                          QStringLiteral("casse %1").arg(own(root / "rien")),
                          QStringLiteral("loin.img %1").arg(own(outside)),
                          QStringLiteral("sous/ %1").arg(own(root / "a.bin"))}));
}

void TestDiskMap::small_files_fill_their_folder()
{
    // A large file, a folder of a medium file and 3,000 small ones, and 2,000 crumbs beside
    // them: too small to draw one by one, they still take their share of the area.
    files::SizeTreeBuilder builder;
    // 500,000 bytes here, 70,000 in "d" and 10,000 in crumbs make 580,000 over 120,000 square
    // pixels, about 0.2 for a byte. A small file of "d" is then worth about 2 square pixels and a
    // crumb about 1.
    builder.add(fs::path("grand.mkv").native(), 500000);
    builder.add(fs::path("d/moyen.pdf").native(), 40000);
    for (int i = 0; i < 3000; ++i)
        builder.add(fs::path("d/petit" + std::to_string(i) + ".txt").native(), 10);
    for (int i = 0; i < 2000; ++i)
        builder.add(fs::path("miette" + std::to_string(i) + ".c").native(), 5);
    builder.add(fs::path("d/vide").native(), 0);
    const SizeTree tree = builder.finish("R");
    files::MapMetrics metrics;
    metrics.header = 10;
    const QRectF area(0, 0, 400, 300);
    const auto cells = files::lay_out_map(tree, SizeTree::ROOT, area, metrics);
    // The cells at the top level fill the whole map, so the crumbs that are not drawn leave no
    // hole.
    QVERIFY(std::abs(children_area(cells, -1) - 120000) < 1);
    int d = -1;
    // Found by name, as its place depends on the layout. The folder test is needed: the area of
    // the small files of "d" carries the node of "d" too, but is not a folder.
    for (std::size_t i = 0; i < cells.size(); ++i)
        if (cells[i].folder && tree.name(cells[i].node) == native(fs::path("d")))
            d = int(i);
    QVERIFY(d >= 0);
    // What the frame of one pixel and the name strip of 10 leave for the contents.
    const QRectF inner = cells[std::size_t(d)].rect.adjusted(1, 11, -1, -1);
    QVERIFY(std::abs(children_area(cells, d) - inner.width() * inner.height()) < 1);
    // One area per folder for its small files, by their bytes, in the colour of their family.
    QStringList gathered;
    for (const files::MapCell &cell : cells) {
        if (!cell.gathered)
            continue;
        QVERIFY(!cell.folder);
        // The node of a gathered area is the folder that holds the small files, not one of them.
        gathered.append(
            QStringLiteral("%1 %2 %3 %4")
                .arg(cell.node == SizeTree::ROOT ? QStringLiteral("R") : QStringLiteral("d"))
                .arg(cell.gathered_files)
                .arg(cell.gathered_bytes)
                .arg(files::family_name(cell.family)));
        // The root's crumbs get their exact share, about 2,069 square pixels.
        if (cell.node == SizeTree::ROOT)
            QVERIFY(std::abs(cell.rect.width() * cell.rect.height() - 120000.0 * 10000 / 580000) <
                    1);
    }
    // Sorted because the order of the cells is not what is checked here.
    gathered.sort();
    QCOMPARE(gathered, (QStringList{QStringLiteral("R 2000 10000 Code"),
                                    QStringLiteral("d 3000 30000 Documents")}));
    // The empty file takes no room, and is counted.
    QCOMPARE(tree.totals(SizeTree::ROOT).empty_files, 1u);
    // moyen.pdf and the 3,000 small files; the empty file is counted apart and not in this number.
    QCOMPARE(tree.totals(cells[std::size_t(d)].node).files, 3001u);
}

void TestDiskMap::walked_entries_data()
{
    QTest::addColumn<bool>("link");
    QTest::addColumn<bool>("failed");
    QTest::addColumn<bool>("beyond_junction");
    // An empty text means that the entry must not appear in the tree at all.
    QTest::addColumn<QString>("expected");
    QTest::addColumn<std::optional<std::uint64_t>>("listed"); // the size the list gives it
    const std::optional<std::uint64_t> none;
    const std::optional<std::uint64_t> read(1000);
    QTest::addRow("file") << false << false << false << QStringLiteral("f 1000") << read;
    QTest::addRow("link") << true << false << false << QStringLiteral("f 12") << read;
    // The map can still draw a broken link by its own size, but the list has no target size to
    // show, unlike the link above it.
    QTest::addRow("broken link") << true << true << false << QStringLiteral("f 12") << none;
    // Without a link there is no size of its own to fall back on, so an unreadable file is left
    // out.
    QTest::addRow("unreadable") << false << true << false << QString() << none;
    // The listed size matters here only for the second builder of the test, which keeps such
    // files.
    QTest::addRow("through a junction") << false << false << true << QString() << read;
    QTest::addRow("link through a junction") << true << false << true << QString() << read;
    QTest::addRow("unreadable through a junction") << false << true << true << QString() << none;
}

void TestDiskMap::walked_entries()
{
    // What a walk gives of an entry, and the space the map gives it.
    QFETCH(bool, link);
    QFETCH(bool, failed);
    QFETCH(bool, beyond_junction);
    QFETCH(QString, expected);
    const fs::path folder("R");
    const fs::path name("f");
    const fs::path::string_type rel = name.native();
    // The entry holds a pointer into "name", so the path must live as long as the entry does. The
    // 1000 is the size read by the walk, for a link that of its target.
    tree::WalkEntry entry{folder, name.c_str(), rel, {}, 1000, 0, true};
    entry.link = link;
    // Set on every row, even for plain files: it must be ignored unless the entry is a link.
    entry.link_size = 12;
    entry.beyond_junction = beyond_junction;
    if (failed)
        entry.error = std::make_error_code(std::errc::no_such_file_or_directory);
    QFETCH(std::optional<std::uint64_t>, listed);
    files::SizeTreeBuilder builder;
    builder.add(entry);
    const SizeTree tree = builder.finish(folder);
    QCOMPARE(listing(tree, SizeTree::ROOT),
             expected.isEmpty() ? QStringList() : QStringList{expected});
    // The entry is the only one added, so its node comes right after the root.
    if (!expected.isEmpty())
        QCOMPARE(tree.listed_size(SizeTree::ROOT + 1), listed);

    // Kept for the list, a file beyond a junction takes no space on the map, nor counts as an
    // empty file.
    files::SizeTreeBuilder keeping(true);
    keeping.add(entry);
    const SizeTree kept = keeping.finish(folder);
    // True for the two readable rows through a junction. They then show as "f 0" with a listed
    // size of 1000; in the other rows both builders give the same tree.
    const bool elsewhere = beyond_junction && listed;
    QCOMPARE(listing(kept, SizeTree::ROOT),
             elsewhere ? QStringList{QStringLiteral("f 0")} : listing(tree, SizeTree::ROOT));
    // An unreadable file leaves only the root, with no node to ask.
    if (kept.count() > 1)
        QCOMPARE(kept.listed_size(SizeTree::ROOT + 1), listed);
    // The zero of a file beyond a junction stands for space taken elsewhere, not for a file
    // without content.
    QCOMPARE(kept.totals(SizeTree::ROOT).empty_files, 0u);
}

void TestDiskMap::windows_links_data()
{
    using namespace tree::windows;
    QTest::addColumn<std::uint32_t>("attributes");
    QTest::addColumn<std::uint32_t>("tag");
    QTest::addColumn<bool>("link");
    const std::uint32_t file = 0x20, reparse = ATTRIBUTE_REPARSE_POINT;
    const std::uint32_t folder = ATTRIBUTE_DIRECTORY;
    QTest::addRow("file") << file << 0u << false;
    QTest::addRow("symbolic link to a file") << (file | reparse) << TAG_SYMLINK << true;
    // A reparse point is not enough to make a link: with this tag the entry stays an ordinary
    // file, counted by its full size.
    QTest::addRow("cloud file") << (file | reparse) << 0x9000001Au << false;
    QTest::addRow("folder") << folder << 0u << false;
    QTest::addRow("junction") << (folder | reparse) << TAG_MOUNT_POINT << true;
    QTest::addRow("cloud folder") << (folder | reparse) << 0x9000001Au << false;
    // The tag means something only when the reparse flag is set, so without it this is a plain
    // folder.
    QTest::addRow("tag without reparse flag") << folder << TAG_MOUNT_POINT << false;
}

void TestDiskMap::windows_links()
{
    // Drawn by its own size: what the Windows walk marks as a link, or enters as a junction.
    QFETCH(std::uint32_t, attributes);
    QFETCH(std::uint32_t, tag);
    QFETCH(bool, link);
    // The decision needs only the two numbers, so the Windows rules are checked on the other
    // systems too.
    QCOMPARE(tree::windows_link(attributes, tag), link);
}

// Runs without a display: the rectangles are plain geometry and nothing is painted.
QTEST_GUILESS_MAIN(TestDiskMap)
#include "test_disk_map.moc"
