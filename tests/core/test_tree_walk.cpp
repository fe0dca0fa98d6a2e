#include "common/block_reader.h"
#include "common/digest.h"
#include "fixtures.h"
#include "tools/files/content_compare.h"
#include "tools/files/tree_walk.h"
#include "walk_methods.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using test_support::write_file;

namespace {

struct Seen
{
    std::string rel;
    fs::path path;
    bool failed = false;
    std::uint64_t size = 0;
    double modified = 0;
    bool regular = false;
};

std::vector<Seen> walk(const fs::path &root, files::WalkMethod method)
{
    std::vector<Seen> seen;
    files::walk_tree(
        root,
        [&seen](const files::WalkEntry &entry) {
            seen.push_back({entry.rel, entry.path, bool(entry.error), entry.size, entry.modified,
                            entry.regular});
        },
        method);
    return seen;
}

std::map<std::string, Seen> by_rel(const std::vector<Seen> &seen)
{
    std::map<std::string, Seen> map;
    for (const Seen &entry : seen)
        map[entry.rel] = entry;
    return map;
}

} // namespace

class TestTreeWalk : public QObject
{
    Q_OBJECT

    std::unique_ptr<test_support::Scratch> dir;
    fs::path root() const { return dir->root; }

private slots:
    void init()
    {
        dir = std::make_unique<test_support::Scratch>();
        QVERIFY(dir->dir.isValid());
    }
    void cleanup() { dir.reset(); }

    void top_down_order_data() { test_support::add_walk_methods(); }
    void top_down_order()
    {
        QFETCH(files::WalkMethod, method);
        write_file(root() / "x.txt", "12345");
        write_file(root() / "sub/y.txt", "");
        write_file(root() / "sub/deep/z.txt", "z");
        write_file(root() / "w.txt", "w");
        write_file(root() / "other/v.txt", "v");
        const auto seen = walk(root(), method);
        std::vector<std::string> rels;
        for (const Seen &entry : seen)
            rels.push_back(entry.rel);
        QCOMPARE(rels.size(), std::size_t(5));
        auto at = [&rels](const std::string &rel) {
            return std::find(rels.begin(), rels.end(), rel) - rels.begin();
        };
        // A folder's own entries come before anything below its sub-folders.
        QVERIFY(at("x.txt") < 2 && at("w.txt") < 2);
        QVERIFY(at("sub/y.txt") < at("sub/deep/z.txt"));
        const auto map = by_rel(seen);
        QCOMPARE(map.at("x.txt").size, std::uint64_t(5));
        QVERIFY(map.at("x.txt").regular);
        QCOMPARE(map.at("sub/deep/z.txt").path, root() / "sub" / "deep" / "z.txt");
        QVERIFY(!map.at("sub/y.txt").failed);
    }

    void shared_walk_gives_every_entry_once_data() { test_support::add_walk_methods(); }
    void shared_walk_gives_every_entry_once()
    {
        QFETCH(files::WalkMethod, method);
        for (int folder = 0; folder < 30; ++folder)
            for (int file = 0; file < 5; ++file)
                write_file(root() / ("f" + std::to_string(folder % 7)) /
                               ("d" + std::to_string(folder)) / ("n" + std::to_string(file)),
                           QByteArray(file, 'x'));
        fs::create_directory(root() / "empty");
        fs::create_symlink(root() / "f1", root() / "link-to-folder");
        fs::create_symlink(root() / "gone", root() / "broken");

        std::map<std::string, Seen> alone = by_rel(walk(root(), method));
        std::mutex mutex;
        std::vector<Seen> shared;
        files::walk_tree_shared(
            root(),
            [&](const files::WalkEntry &entry) {
                std::lock_guard lock(mutex);
                shared.push_back({entry.rel, entry.path, bool(entry.error), entry.size,
                                  entry.modified, entry.regular});
            },
            3, method);
        QCOMPARE(shared.size(), std::size_t(151)); // 150 files and the broken link
        const auto map = by_rel(shared);
        QCOMPARE(map.size(), shared.size());
        QCOMPARE(map.size(), alone.size());
        for (const auto &[rel, entry] : alone) {
            QVERIFY2(map.count(rel), rel.c_str());
            QCOMPARE(map.at(rel).path, entry.path);
            QCOMPARE(map.at(rel).size, entry.size);
            QCOMPARE(map.at(rel).failed, entry.failed);
        }
        QVERIFY(map.at("broken").failed);
    }

    void shared_walk_passes_on_a_failure_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addRow("one thread") << 1;
        QTest::addRow("two threads") << 2;
    }

    void shared_walk_passes_on_a_failure()
    {
        QFETCH(int, threads);
        for (int folder = 0; folder < 20; ++folder)
            write_file(root() / ("d" + std::to_string(folder)) / "x", "x");
        std::atomic<int> visited{0};
        try {
            files::walk_tree_shared(
                root(),
                [&](const files::WalkEntry &) {
                    if (++visited == 3)
                        throw std::runtime_error("visit failed");
                },
                threads);
            QFAIL("the failure did not reach the caller");
        } catch (const std::runtime_error &failure) {
            QCOMPARE(QString::fromUtf8(failure.what()), QStringLiteral("visit failed"));
        }
        // Alone, the walk stops at the failure; another thread may finish what it has begun.
        if (threads == 1)
            QCOMPARE(visited.load(), 3);
    }

    void modification_time_data() { test_support::add_walk_methods(); }
    void modification_time()
    {
        QFETCH(files::WalkMethod, method);
        write_file(root() / "t.txt", "t");
        const struct timespec times[2] = {{0, UTIME_OMIT}, {1709644079, 500000000}};
        QCOMPARE(::utimensat(AT_FDCWD, (root() / "t.txt").c_str(), times, 0), 0);
        const auto seen = walk(root(), method);
        QCOMPARE(seen.size(), std::size_t(1));
        QVERIFY(qAbs(seen[0].modified - 1709644079.5) < 1e-3);
    }

    void links_data() { test_support::add_walk_methods(); }
    void links()
    {
        QFETCH(files::WalkMethod, method);
        write_file(root() / "sub/y.txt", "yy");
        fs::create_directory_symlink(root() / "sub", root() / "to_folder");
        fs::create_symlink(root() / "sub/y.txt", root() / "to_file");
        fs::create_symlink(root() / "nowhere", root() / "broken");
        const auto map = by_rel(walk(root(), method));
        QCOMPARE(map.size(), std::size_t(3));
        QVERIFY(!map.count("to_folder"));
        QVERIFY(!map.count("to_folder/y.txt"));
        QVERIFY(map.at("broken").failed);
        QVERIFY(!map.at("to_file").failed);
        QCOMPARE(map.at("to_file").size, std::uint64_t(2)); // the target's size
        QVERIFY(map.at("to_file").regular);
    }

    void unlistable_folder_data() { test_support::add_walk_methods(); }
    void unlistable_folder()
    {
        QFETCH(files::WalkMethod, method);
        write_file(root() / "a.txt", "a");
        write_file(root() / "locked/b.txt", "b");
        write_file(root() / "locked/inner/c.txt", "c");
        test_support::open_to_others(root());
        fs::permissions(root() / "locked", fs::perms::none);
        // As root (CI), the walk runs without root's rights.
        const bool only_a = test_support::as_unprivileged([this, method] {
            const auto seen = walk(root(), method);
            return seen.size() == 1 && seen[0].rel == "a.txt";
        });
        fs::permissions(root() / "locked", fs::perms::owner_all);
        QVERIFY(only_a);
    }

    // 1,000 nested folders, walked on a thread with a 128 KiB stack: the walk's own stack does
    // not grow with the nesting.
    void deep_nesting_data() { test_support::add_walk_methods(); }
    void deep_nesting()
    {
        QFETCH(files::WalkMethod, method);
        constexpr int depth = 1000;
        std::string rel;
        for (int i = 0; i < depth; ++i)
            rel += "d/";
        fs::create_directories(root() / rel);
        write_file(root() / (rel + "bottom.txt"), "x");
        struct Run
        {
            fs::path root;
            files::WalkMethod method;
            std::vector<Seen> seen;
        } run{root(), method, {}};
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, 128 * 1024);
        pthread_t thread;
        QCOMPARE(pthread_create(
                     &thread, &attributes,
                     [](void *argument) -> void * {
                         auto *run = static_cast<Run *>(argument);
                         run->seen = walk(run->root, run->method);
                         return nullptr;
                     },
                     &run),
                 0);
        pthread_join(thread, nullptr);
        pthread_attr_destroy(&attributes);
        QCOMPARE(run.seen.size(), std::size_t(1));
        QCOMPARE(run.seen[0].rel, rel + "bottom.txt");
    }

    void missing_root_data() { test_support::add_walk_methods(); }
    void missing_root()
    {
        QFETCH(files::WalkMethod, method);
        QVERIFY(walk(root() / "absent", method).empty());
    }

    void fifo_never_opened_data() { test_support::add_walk_methods(); }
    void fifo_never_opened()
    {
        QFETCH(files::WalkMethod, method);
        QCOMPARE(::mkfifo((root() / "pipe").c_str(), 0644), 0);
        // Opening the pipe for reading would wait for a writer: the walk must come back.
        const auto seen = walk(root(), method);
        QCOMPARE(seen.size(), std::size_t(1));
        QVERIFY(!seen[0].failed);
        QVERIFY(!seen[0].regular);
    }

    void names_not_utf8_data() { test_support::add_walk_methods(); }
    void names_not_utf8()
    {
        QFETCH(files::WalkMethod, method);
        const std::string name = "caf\xe9\xff.txt"; // Latin-1 bytes, not UTF-8
        write_file(root() / "d\xfe" / name, "x");
        const auto seen = walk(root(), method);
        QCOMPARE(seen.size(), std::size_t(1));
        QCOMPARE(seen[0].rel, "d\xfe/" + name);
        QCOMPARE(seen[0].path.native(), (root() / "d\xfe" / name).native());
    }

    void sha256_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addRow("empty") << QByteArray();
        QTest::addRow("abc") << QByteArray("abc");
        QByteArray large(int(blocks::BLOCK_SIZE) * 2 + 17, '\0');
        for (int i = 0; i < large.size(); ++i)
            large[i] = char(i * 7 + i / 1000);
        QTest::addRow("two blocks and more") << large;
    }
    void sha256()
    {
        QFETCH(QByteArray, bytes);
        write_file(root() / "f", bytes);
        const QByteArray expected =
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
        QCOMPARE(QByteArray::fromStdString(digest::sha256_file(root() / "f")), expected);
        digest::Sha256 reused;
        QCOMPARE(QByteArray::fromStdString(reused.file(root() / "f")), expected);
        QCOMPARE(QByteArray::fromStdString(reused.file(root() / "f")), expected);
    }

    void digest_failures()
    {
        try {
            digest::sha256_file(root() / "absent");
            QFAIL("a missing file has no digest");
        } catch (const std::system_error &error) {
            QCOMPARE(error.code().value(), ENOENT);
        }
        QCOMPARE(::mkfifo((root() / "pipe").c_str(), 0644), 0);
        QVERIFY_THROWS_EXCEPTION(std::system_error, digest::sha256_file(root() / "pipe"));
        fs::create_directory(root() / "folder");
        QVERIFY_THROWS_EXCEPTION(std::system_error, digest::sha256_file(root() / "folder"));
    }

    void content_compare_data()
    {
        QTest::addColumn<QByteArray>("a");
        QTest::addColumn<QByteArray>("b");
        QTest::addColumn<int>("result");
        const int same = int(files::ContentCompare::Result::Same);
        const int different = int(files::ContentCompare::Result::Different);
        QByteArray large(int(blocks::BLOCK_SIZE) + 100, 'q');
        QByteArray large_changed = large;
        large_changed[large.size() - 1] = 'r';
        QTest::addRow("empty") << QByteArray() << QByteArray() << same;
        QTest::addRow("equal") << QByteArray("abc") << QByteArray("abc") << same;
        QTest::addRow("one byte") << QByteArray("abc") << QByteArray("abd") << different;
        QTest::addRow("prefix") << QByteArray("abc") << QByteArray("abcd") << different;
        QTest::addRow("equal, two blocks") << large << large << same;
        QTest::addRow("last byte of the second block") << large << large_changed << different;
    }
    void content_compare()
    {
        QFETCH(QByteArray, a);
        QFETCH(QByteArray, b);
        QFETCH(int, result);
        write_file(root() / "a", a);
        write_file(root() / "b", b);
        files::ContentCompare contents;
        QCOMPARE(int(contents.compare(root() / "a", root() / "b")), result);
        QCOMPARE(int(contents.compare(root() / "b", root() / "a")), result);
    }

    void content_compare_across_folders()
    {
        write_file(root() / "x/a", "one");
        write_file(root() / "x/b", "two");
        write_file(root() / "y/a", "one");
        write_file(root() / "y/b", "tw0");
        write_file(root() / "z/a", "two");
        files::ContentCompare contents;
        using R = files::ContentCompare::Result;
        // The same object, its folders changing from one pair to the next and back.
        QCOMPARE(contents.compare(root() / "x/a", root() / "y/a"), R::Same);
        QCOMPARE(contents.compare(root() / "x/b", root() / "y/b"), R::Different);
        QCOMPARE(contents.compare(root() / "x/b", root() / "z/a"), R::Same);
        QCOMPARE(contents.compare(root() / "z/a", root() / "x/a"), R::Different);
        QCOMPARE(contents.compare(root() / "y/a", root() / "x/a"), R::Same);
        fs::remove_all(root() / "x");
        QCOMPARE(contents.compare(root() / "x/a", root() / "y/a"), R::Unreadable);
        // A bare name is found in the working folder.
        const fs::path here = fs::current_path();
        fs::current_path(root() / "y");
        const R bare = contents.compare("a", (root() / "y/a").c_str());
        fs::current_path(here);
        QCOMPARE(bare, R::Same);
    }

    void content_compare_unreadable()
    {
        write_file(root() / "a", "abc");
        QCOMPARE(::mkfifo((root() / "pipe").c_str(), 0644), 0);
        files::ContentCompare contents;
        using R = files::ContentCompare::Result;
        QCOMPARE(contents.compare(root() / "absent", root() / "a"), R::Unreadable);
        QCOMPARE(contents.compare(root() / "a", root() / "absent"), R::Unreadable);
        QCOMPARE(contents.compare(root() / "pipe", root() / "pipe"), R::Unreadable);
        QCOMPARE(contents.compare(root() / "a", root() / "a"), R::Same);
    }
};

QTEST_GUILESS_MAIN(TestTreeWalk)
#include "test_tree_walk.moc"
