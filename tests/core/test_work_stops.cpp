// The file works under a task control: read loops and walks count progress and stop when asked.
#include "common/block_reader.h"
#include "common/task_control.h"
#include "common/tree_walk.h"
#include "fixtures.h"
#include "tools/files/compare/content_compare.h"
#include "tools/files/compare/file_compare.h"
#include "tools/files/compare/folder_compare_engine.h"
#include "tools/files/space/large_files.h"
#include "tools/security/fingerprint/folder_hash.h"
#include "walk_methods.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;
using test_support::folder_path;
using test_support::held_open;

namespace {

constexpr std::uint64_t MIB = 1024 * 1024;
// A list of 4 MiB of empty lines, which a list check reads LIST_BLOCK bytes at a time.
constexpr std::uint64_t LIST_BLOCK = 64 * 1024;
constexpr std::uint64_t LIST_SIZE = 4 * MIB;
// A list naming the two big files (its hashes are wrong: the check reads the files all the same).
const QByteArray BIG_LIST =
    QByteArray(64, '0') + "  A/big.bin\n" + QByteArray(64, '0') + "  B/big.bin\n";

// Each entry of the test's tree, and which work runs over it.
using Work = std::function<void(const fs::path &root, const task::Control &control)>;

} // namespace

Q_DECLARE_METATYPE(Work)

class TestWorkStops : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { task::Control::set_observer({}); }

    // A work run to its end counts every byte and every entry, with its total.
    void counts_to_the_end()
    {
        QTemporaryDir dir;
        const fs::path root = folder_path(dir);
        test_support::write_filled(root / "A" / "big.bin", 3 * MIB + 5);
        test_support::write_filled(root / "B" / "big.bin", 3 * MIB + 5);
        for (int i = 0; i < 150; ++i) // more than one batch of entries in one folder
            test_support::write_filled(root / "A" / "many" / ("f" + std::to_string(i)), 1);

        task::Control comparison;
        folder_compare::work(root / "A", root / "B", tree::native_walk(), &comparison);
        const task::Snapshot counted = comparison.snapshot();
        QCOMPARE(counted.files, std::uint64_t(152));
        QCOMPARE(counted.bytes, 2 * (3 * MIB + 5));
        QCOMPARE(counted.total_bytes, std::optional<std::uint64_t>(2 * (3 * MIB + 5)));

        task::Control search;
        files::find_large_files(root, 0, platform::current_os(), tree::native_walk(), &search);
        QCOMPARE(search.snapshot().files, std::uint64_t(152));
    }

    void stops_mid_way_data()
    {
        QTest::addColumn<Work>("work");
        QTest::addColumn<bool>("reads");
        // For works that read: the bytes they count before the stop, and those they may count
        // at most (0: two blocks); the files they hold open while reading (empty: the two
        // big.bin).
        QTest::addColumn<quint64>("after");
        QTest::addColumn<quint64>("most");
        QTest::addColumn<QStringList>("read");
        QTest::addRow("two-file comparison")
            << Work([](const fs::path &root, const task::Control &c) {
                   files::compare_files(root / "A" / "big.bin", root / "B" / "big.bin", {}, &c);
               })
            << true << quint64(0) << quint64(0) << QStringList();
        QTest::addRow("folder contents") << Work([](const fs::path &root, const task::Control &c) {
            files::ContentCompare contents;
            contents.compare(root / "A" / "big.bin", root / "B" / "big.bin", &c);
        }) << true << quint64(0) << quint64(0)
                                         << QStringList();
        QTest::addRow("folder hashes, walking")
            << Work([](const fs::path &root, const task::Control &c) {
                   folder_hash::hash_folder(root / "A", &c);
               })
            << false << quint64(0) << quint64(0) << QStringList();
        QTest::addRow("folder hashes, reading")
            << Work([](const fs::path &root, const task::Control &c) {
                   folder_hash::hash_folder(root / "A", &c);
               })
            << true << quint64(0) << quint64(0) << QStringList();
        // A list is read 64 KiB at a time, and each block's lines are read before the next.
        const auto check = Work([](const fs::path &root, const task::Control &c) {
            folder_hash::verify_list(root / "lines.sha256", &c);
        });
        QTest::addRow("list check, its first block")
            << check << true << quint64(0) << quint64(2 * LIST_BLOCK)
            << QStringList{u"lines.sha256"_qs};
        QTest::addRow("list check, its last block")
            << check << true << quint64(LIST_SIZE - 1) << quint64(LIST_SIZE)
            << QStringList{u"lines.sha256"_qs};
        QTest::addRow("list check, the files it names")
            << Work([](const fs::path &root, const task::Control &c) {
                   folder_hash::verify_list(root / "big.sha256", &c);
               })
            << true << quint64(BIG_LIST.size()) << quint64(BIG_LIST.size() + 2 * blocks::BLOCK_SIZE)
            << QStringList();
        for (const auto &[name, method] : test_support::WALK_METHODS) {
            QTest::addRow("walk, %s", name)
                << Work([method](const fs::path &root, const task::Control &c) {
                       tree::walk_tree(
                           root, [](const tree::WalkEntry &) {}, method, &c);
                   })
                << false << quint64(0) << quint64(0) << QStringList();
            QTest::addRow("shared walk, %s", name)
                << Work([method](const fs::path &root, const task::Control &c) {
                       tree::walk_tree_shared(
                           root, [](const tree::WalkEntry &) {}, 2, method, &c);
                   })
                << false << quint64(0) << quint64(0) << QStringList();
            QTest::addRow("folder comparison, %s", name)
                << Work([method](const fs::path &root, const task::Control &c) {
                       folder_compare::work(root / "A", root / "B", method, &c);
                   })
                << false << quint64(0) << quint64(0) << QStringList();
        }
    }

    // Stopped at its first count, a work throws task::Stopped before the next block or the next
    // batch of entries, and leaves no file open.
    void stops_mid_way()
    {
        QFETCH(Work, work);
        QFETCH(bool, reads);
        QFETCH(quint64, after);
        QFETCH(quint64, most);
        QFETCH(QStringList, read);
        QTemporaryDir dir;
        const fs::path root = folder_path(dir);
        test_support::write_filled(root / "A" / "big.bin", 16 * MIB);
        test_support::write_filled(root / "B" / "big.bin", 16 * MIB);
        for (int folder = 0; folder < 20; ++folder)
            for (int i = 0; i < 100; ++i)
                test_support::write_filled(
                    root / "A" / ("d" + std::to_string(folder)) / ("f" + std::to_string(i)), 0);
        // More than a batch in each folder a walk may list first: it counts some while that
        // folder is still open.
        for (const fs::path &folder : {root, root / "A", root / "B"})
            for (int i = 0; i < 100; ++i)
                test_support::write_filled(folder / ("g" + std::to_string(i)), 0);
        test_support::write_filled(root / "lines.sha256", LIST_SIZE, '\n');
        test_support::write_file(root / "big.sha256", BIG_LIST);

        // What the work holds open while it counts: the files it reads, or the folders it lists.
        std::vector<fs::path> watched;
        if (reads) {
            watched = {root / "A" / "big.bin", root / "B" / "big.bin"};
            if (!read.isEmpty())
                watched = {root / read.front().toStdString()};
        } else {
            watched = {root, root / "A", root / "B"};
            for (const auto &item : fs::directory_iterator(root / "A"))
                if (item.is_directory())
                    watched.push_back(item.path());
        }
        const auto any_open = [&watched] {
            return std::any_of(watched.begin(), watched.end(),
                               [](const fs::path &path) { return held_open(path); });
        };

        task::Control control;
        // Works of two threads call the observer at once: one may look after the other has
        // stopped and closed its file, so a look that finds nothing open does not undo one that
        // did.
        std::atomic<bool> open_while_counting = false;
        task::Control::set_observer([&](const task::Control &counted) {
            if (&counted != &control || control.stop_requested() ||
                (reads && counted.snapshot().bytes <= after))
                return;
            if (any_open())
                open_while_counting = true;
            control.stop();
        });
        QVERIFY_THROWS_EXCEPTION(task::Stopped, work(root, control));
        const task::Snapshot seen = control.snapshot();
        QVERIFY(open_while_counting); // the check below can fail
        if (reads) {
            QVERIFY2(seen.bytes <= (most ? most : 2 * blocks::BLOCK_SIZE),
                     qPrintable(QString::number(seen.bytes)));
            QVERIFY(seen.bytes > after);
        } else {
            // One batch per walking thread at most.
            QVERIFY2(seen.files > 0 && seen.files <= 128, qPrintable(QString::number(seen.files)));
        }
        for (const fs::path &path : watched)
            QVERIFY2(!held_open(path), path.string().c_str());
    }

    // A list check stops between the names it judges, also when none of them is there to read.
    void list_check_stops_between_names()
    {
        QTemporaryDir dir;
        const fs::path root = folder_path(dir);
        QByteArray list;
        for (int i = 0; i < 5000; ++i)
            list += QByteArray(64, '0') + "  absent" + QByteArray::number(i) + "\n";
        test_support::write_file(root / "SHA256SUMS", list);
        task::Control control;
        task::Control::set_observer([&](const task::Control &counted) {
            if (&counted == &control && counted.snapshot().files > 0)
                control.stop();
        });
        QVERIFY_THROWS_EXCEPTION(task::Stopped,
                                 folder_hash::verify_list(root / "SHA256SUMS", &control));
        // The names each thread had begun when the stop came, at most.
        QVERIFY2(control.snapshot().files <= std::uint64_t(folder_hash::THREADS),
                 qPrintable(QString::number(control.snapshot().files)));
    }

    // A folder comparison reading many contents two pairs at once, stopped while both are at
    // it: it throws task::Stopped without reading on to the end, and leaves no file open.
    void stops_with_two_comparisons()
    {
        QTemporaryDir dir;
        const fs::path root = folder_path(dir);
        std::vector<fs::path> files;
        for (int i = 0; i < 400; ++i)
            for (const char *side : {"A", "B"}) {
                files.push_back(root / side / ("d" + std::to_string(i / 50)) /
                                ("f" + std::to_string(i)));
                test_support::write_filled(files.back(), 1000);
            }

        task::Control control;
        std::mutex mutex;
        std::condition_variable counted_by_both;
        std::set<std::thread::id> counting; // the threads seen reading
        bool open_while_counting = false;
        task::Control::set_observer([&](const task::Control &counted) {
            if (&counted != &control || counted.snapshot().bytes == 0)
                return;
            std::unique_lock lock(mutex);
            counting.insert(std::this_thread::get_id());
            // The first to read waits here, mid-way, for the other to read too.
            counted_by_both.wait_for(lock, std::chrono::seconds(20),
                                     [&] { return counting.size() >= 2; });
            counted_by_both.notify_all();
            if (!control.stop_requested())
                open_while_counting = std::any_of(files.begin(), files.end(), held_open);
            control.stop();
        });
        QVERIFY_THROWS_EXCEPTION(
            task::Stopped,
            folder_compare::work(root / "A", root / "B", tree::native_walk(), &control));
        QCOMPARE(counting.size(), std::size_t(2));
        QVERIFY(open_while_counting); // the check below can fail
        const task::Snapshot seen = control.snapshot();
        QVERIFY2(seen.bytes < *seen.total_bytes / 2, qPrintable(QString::number(seen.bytes)));
        for (const fs::path &file : files)
            QVERIFY2(!held_open(file), file.string().c_str());
    }
};

QTEST_GUILESS_MAIN(TestWorkStops)
#include "test_work_stops.moc"
