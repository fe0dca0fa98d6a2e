#include "common/block_reader.h"
#include "common/digest.h"
#include "common/long_paths.h"
#include "common/tree_walk.h"
#include "fixtures.h"
#include "tools/files/compare/content_compare.h"
#include "walk_methods.h"

#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#ifdef _WIN32
#include <windows.h>
#include <winioctl.h>
#else
#include <fcntl.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;
using test_support::write_file;

Q_DECLARE_METATYPE(tree::WindowsEntry)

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

std::vector<Seen> walk(const fs::path &root, tree::WalkMethod method,
                       tree::Unlisted *unlisted = nullptr)
{
    std::vector<Seen> seen;
    tree::Unlisted missed = tree::walk_tree(
        root,
        [&seen](const tree::WalkEntry &entry) {
            seen.push_back({test_support::name_bytes(entry.rel).toStdString(), entry.path(),
                            bool(entry.error), entry.size, entry.modified, entry.regular});
        },
        method);
    if (unlisted)
        *unlisted = std::move(missed);
    return seen;
}

// The relative paths of the entries a walk gave, in order, from one thread or shared by two.
std::vector<std::string> rels_of(const fs::path &root, tree::WalkMethod method, int threads,
                                 tree::Unlisted *unlisted = nullptr)
{
    std::vector<std::string> rels;
    if (threads == 1) {
        for (const Seen &entry : walk(root, method, unlisted))
            rels.push_back(entry.rel);
    } else {
        std::mutex mutex;
        tree::Unlisted missed = tree::walk_tree_shared(
            root,
            [&](const tree::WalkEntry &entry) {
                const std::lock_guard lock(mutex);
                rels.push_back(test_support::name_bytes(entry.rel).toStdString());
            },
            threads, method);
        if (unlisted)
            *unlisted = std::move(missed);
    }
    std::sort(rels.begin(), rels.end());
    return rels;
}

// What the tests read of the folders a walk could not list: "rel" (empty for the root) and
// whether the path is the one the walk reached it by.
std::vector<std::string> unlisted_rels(const tree::Unlisted &unlisted, const fs::path &root)
{
    std::vector<std::string> rels;
    for (const tree::UnlistedFolder &folder : unlisted) {
        const std::string rel = test_support::name_bytes(folder.rel).toStdString();
        const fs::path expected =
            rel.empty() ? root : root / test_support::native_name(QByteArray::fromStdString(rel));
        rels.push_back(rel +
                       (folder.path == expected ? "" : " (path " + folder.path.string() + ")") +
                       (folder.error ? "" : " (no error)"));
    }
    return rels;
}

// Walks and threads: each walk method alone and shared by two threads.
void add_walks_and_threads()
{
    QTest::addColumn<tree::WalkMethod>("method");
    QTest::addColumn<int>("threads");
    for (const test_support::NamedWalk &walk : test_support::WALK_METHODS) {
        QTest::addRow("%s walk", walk.name) << walk.method << 1;
        QTest::addRow("%s walk, shared", walk.name) << walk.method << 2;
    }
}

// Stands in for the system's answers about entries and folder identities while it lives.
class SeamInstalled
{
public:
    explicit SeamInstalled(const tree::testing::Seam &seam) { tree::testing::set_seam(&seam); }
    ~SeamInstalled() { tree::testing::set_seam(nullptr); }
    SeamInstalled(const SeamInstalled &) = delete;
    SeamInstalled &operator=(const SeamInstalled &) = delete;
};

std::map<std::string, Seen> by_rel(const std::vector<Seen> &seen)
{
    std::map<std::string, Seen> map;
    for (const Seen &entry : seen)
        map[entry.rel] = entry;
    return map;
}

using test_support::make_symlink;

// The modification time, to the millisecond: std::filesystem keeps whole seconds with some
// Windows runtimes.
void set_modified(const fs::path &file, std::int64_t seconds, int milliseconds)
{
#ifdef _WIN32
    const std::uint64_t ticks =
        std::uint64_t(seconds + 11644473600) * 10000000 + std::uint64_t(milliseconds) * 10000;
    FILETIME time{DWORD(ticks & 0xFFFFFFFF), DWORD(ticks >> 32)};
    const HANDLE handle = CreateFileW(file.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, 0, nullptr);
    QVERIFY(handle != INVALID_HANDLE_VALUE);
    QVERIFY(SetFileTime(handle, nullptr, nullptr, &time));
    CloseHandle(handle);
#else
    const struct timespec times[2] = {{0, UTIME_OMIT}, {seconds, milliseconds * 1000000L}};
    QCOMPARE(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
#endif
}

// Every folder from `base` down to `deep`, one at a time, each given to the system in the form
// it takes past the length limit.
void make_folders(const fs::path &base, const fs::path &deep)
{
    fs::path folder = base;
    for (const fs::path &part : deep.lexically_relative(base)) {
        folder /= part;
#ifdef _WIN32
        QVERIFY(CreateDirectoryW(paths::system_path(folder).c_str(), nullptr));
#else
        QVERIFY(fs::create_directory(folder));
#endif
    }
}

#ifdef _WIN32
// A junction at `link`, an empty folder, to the folder `target`: what mklink /J makes.
bool make_junction(const fs::path &target, const fs::path &link)
{
    const HANDLE handle =
        CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    const std::wstring substitute = L"\\??\\" + fs::absolute(target).wstring();
    const std::wstring print = fs::absolute(target).wstring();
    // The mount-point form of the reparse data: tag, sizes, then both names with their NULs.
    const std::size_t names = (substitute.size() + 1 + print.size() + 1) * sizeof(wchar_t);
    std::vector<char> data(8 + 8 + names);
    auto put16 = [&data](std::size_t at, std::size_t value) {
        const auto v = std::uint16_t(value);
        std::memcpy(data.data() + at, &v, 2);
    };
    const std::uint32_t tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(data.data(), &tag, 4);
    put16(4, 8 + names);                                  // data length
    put16(8, 0);                                          // substitute name offset
    put16(10, substitute.size() * sizeof(wchar_t));       // and length
    put16(12, (substitute.size() + 1) * sizeof(wchar_t)); // print name offset
    put16(14, print.size() * sizeof(wchar_t));            // and length
    std::memcpy(data.data() + 16, substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
    std::memcpy(data.data() + 16 + (substitute.size() + 1) * sizeof(wchar_t), print.c_str(),
                (print.size() + 1) * sizeof(wchar_t));
    DWORD returned = 0;
    const bool made = DeviceIoControl(handle, FSCTL_SET_REPARSE_POINT, data.data(),
                                      DWORD(data.size()), nullptr, 0, &returned, nullptr);
    CloseHandle(handle);
    return made;
}
#endif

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
        QFETCH(tree::WalkMethod, method);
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
        QFETCH(tree::WalkMethod, method);
        for (int folder = 0; folder < 30; ++folder)
            for (int file = 0; file < 5; ++file)
                write_file(root() / ("f" + std::to_string(folder % 7)) /
                               ("d" + std::to_string(folder)) / ("n" + std::to_string(file)),
                           QByteArray(file, 'x'));
        fs::create_directory(root() / "empty");
        make_symlink(root() / "f1", root() / "link-to-folder", true);
        const bool broken_link = make_symlink(root() / "gone", root() / "broken", false);

        std::map<std::string, Seen> alone = by_rel(walk(root(), method));
        std::mutex mutex;
        std::vector<Seen> shared;
        tree::walk_tree_shared(
            root(),
            [&](const tree::WalkEntry &entry) {
                std::lock_guard lock(mutex);
                shared.push_back({test_support::name_bytes(entry.rel).toStdString(), entry.path(),
                                  bool(entry.error), entry.size, entry.modified, entry.regular});
            },
            3, method);
        // 150 files and the broken link
        QCOMPARE(shared.size(), std::size_t(broken_link ? 151 : 150));
        const auto map = by_rel(shared);
        QCOMPARE(map.size(), shared.size());
        QCOMPARE(map.size(), alone.size());
        for (const auto &[rel, entry] : alone) {
            QVERIFY2(map.count(rel), rel.c_str());
            QCOMPARE(map.at(rel).path, entry.path);
            QCOMPARE(map.at(rel).size, entry.size);
            QCOMPARE(map.at(rel).failed, entry.failed);
        }
        QVERIFY(!broken_link || map.at("broken").failed);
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
            tree::walk_tree_shared(
                root(),
                [&](const tree::WalkEntry &) {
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
        QFETCH(tree::WalkMethod, method);
        write_file(root() / "t.txt", "t");
        set_modified(root() / "t.txt", 1709644079, 500);
        const auto seen = walk(root(), method);
        QCOMPARE(seen.size(), std::size_t(1));
        QVERIFY(qAbs(seen[0].modified - 1709644079.5) < 1e-3);
    }

    void links_data() { test_support::add_walk_methods(); }
    void links()
    {
        QFETCH(tree::WalkMethod, method);
        write_file(root() / "sub/y.txt", "yy");
        if (!make_symlink(root() / "sub", root() / "to_folder", true))
            QSKIP(test_support::NO_SYMLINK);
        QVERIFY(make_symlink(root() / "sub/y.txt", root() / "to_file", false));
        QVERIFY(make_symlink(root() / "nowhere", root() / "broken", false));
        const auto map = by_rel(walk(root(), method));
        QCOMPARE(map.size(), std::size_t(3));
        QVERIFY(!map.count("to_folder"));
        QVERIFY(!map.count("to_folder/y.txt"));
        QVERIFY(map.at("broken").failed);
        QVERIFY(!map.at("to_file").failed);
        QCOMPARE(map.at("to_file").size, std::uint64_t(2)); // the target's size
        QVERIFY(map.at("to_file").regular);
    }

#ifdef _WIN32
    void junction_is_entered()
    {
        write_file(root() / "sub/y.txt", "yy");
        fs::create_directory(root() / "junction");
        if (!make_junction(root() / "sub", root() / "junction"))
            QSKIP("Wine makes no junction: FSCTL_SET_REPARSE_POINT answers ERROR_NOT_SUPPORTED");
        for (const auto method : {tree::WalkMethod::Windows, tree::WalkMethod::Portable}) {
            const auto map = by_rel(walk(root(), method));
            QCOMPARE(map.size(), std::size_t(2));
            QCOMPARE(map.at("junction/y.txt").size, std::uint64_t(2));
        }
    }
#endif

#ifdef _WIN32
    // `mklink /J boucle ..`: a junction to a folder the walk is in is not entered, and, being a
    // folder, not listed either.
    void junction_looping_back_is_not_entered()
    {
        write_file(root() / "sub/y.txt", "yy");
        fs::create_directory(root() / "sub/boucle");
        fs::create_directory(root() / "sub/ici");
        if (!make_junction(root(), root() / "sub/boucle"))
            QSKIP("Wine makes no junction: FSCTL_SET_REPARSE_POINT answers ERROR_NOT_SUPPORTED");
        QVERIFY(make_junction(root() / "sub", root() / "sub/ici"));
        for (const auto method : {tree::WalkMethod::Windows, tree::WalkMethod::Portable}) {
            const auto map = by_rel(walk(root(), method));
            QCOMPARE(map.size(), std::size_t(1));
            QVERIFY(map.count("sub/y.txt"));
            std::atomic<int> shared{0};
            tree::walk_tree_shared(
                root(), [&shared](const tree::WalkEntry &) { ++shared; }, 2, method);
            QCOMPARE(shared.load(), 1);
        }
    }
#endif

    // The rule behind the loop above, through a fake walk where the system makes no junction:
    // a folder is entered unless it is one the walk already went through to get there; a
    // junction to a folder beside it is entered as a folder.
    void folder_trail_stops_loops()
    {
        struct Fake
        {
            tree::FolderId id;
            std::vector<std::pair<std::string, int>> folders; // name, index in `tree`
        };
        const std::vector<Fake> tree{
            {{1, 10}, {{"a", 1}, {"b", 2}}},
            {{1, 11}, {{"back_to_root", 0}, {"itself", 1}}},
            {{1, 12}, {{"to_a", 1}, {"other_volume", 3}}},
            {{2, 10}, {}}, // the same file index on another volume: another folder
        };
        std::vector<std::string> entered;
        struct Pending
        {
            int folder;
            std::string rel;
            std::shared_ptr<const tree::FolderTrail> above;
        };
        std::vector<Pending> pending{{0, "", nullptr}};
        while (!pending.empty() && entered.size() < 100) {
            const Pending next = pending.back();
            pending.pop_back();
            const auto trail = tree::FolderTrail::enter(next.above, tree[next.folder].id);
            if (!trail)
                continue;
            entered.push_back(next.rel);
            for (const auto &[name, index] : tree[next.folder].folders)
                pending.push_back({index, next.rel + "/" + name, trail});
        }
        std::sort(entered.begin(), entered.end());
        QCOMPARE(entered, (std::vector<std::string>{"", "/a", "/b", "/b/other_volume", "/b/to_a"}));
    }

    void junctions_through_the_seam_data()
    {
        add_walks_and_threads();
    }
    // Junctions as the walk meets them, on every system and under Wine (which makes none): the
    // seam says what the listing would say of each entry and which folder each one is. A
    // junction is entered, unless it leads back to a folder the walk is in; a symbolic link to a
    // folder is not; a loop is no failure.
    void junctions_through_the_seam()
    {
        QFETCH(tree::WalkMethod, method);
        QFETCH(int, threads);
        using namespace tree::windows;
        write_file(root() / "a/x.txt", "x");
        write_file(root() / "b/y.txt", "y");
        write_file(root() / "a/to_b/y.txt", "y");   // a junction to b
        write_file(root() / "a/back/z.txt", "z");   // a junction to the walked folder
        write_file(root() / "a/itself/q.txt", "q"); // a junction to the folder that holds it
        write_file(root() / "a/link/w.txt", "w");   // a symbolic link to a folder
        write_file(root() / "a/file_link", "ff");   // a symbolic link to a file
        const fs::path a = root() / "a";
        const tree::testing::Listed junction{ATTRIBUTE_DIRECTORY | ATTRIBUTE_REPARSE_POINT,
                                             TAG_MOUNT_POINT};
        const std::map<fs::path, tree::testing::Listed> listed{
            {a / "to_b", junction},
            {a / "back", junction},
            {a / "itself", junction},
            {a / "link", {ATTRIBUTE_DIRECTORY | ATTRIBUTE_REPARSE_POINT, TAG_SYMLINK}},
            {a / "file_link", {0x20u | ATTRIBUTE_REPARSE_POINT, TAG_SYMLINK}},
        };
        const std::map<fs::path, tree::FolderId> identity{
            {root(), {7, 1}},     {a, {7, 2}},          {root() / "b", {7, 3}},
            {a / "to_b", {7, 3}}, {a / "back", {7, 1}}, {a / "itself", {7, 2}},
            {a / "link", {7, 4}},
        };
        tree::testing::Seam seam;
        seam.listed = [&listed](const fs::path &entry) -> std::optional<tree::testing::Listed> {
            const auto found = listed.find(entry);
            return found == listed.end() ? std::nullopt : std::optional(found->second);
        };
        seam.identity = [&identity](const fs::path &folder) -> std::optional<tree::FolderId> {
            const auto found = identity.find(folder);
            return found == identity.end() ? std::nullopt : std::optional(found->second);
        };
        const SeamInstalled installed(seam);
        tree::Unlisted unlisted;
        QCOMPARE(rels_of(root(), method, threads, &unlisted),
                 (std::vector<std::string>{"a/file_link", "a/to_b/y.txt", "a/x.txt", "b/y.txt"}));
        QCOMPARE(unlisted_rels(unlisted, root()), std::vector<std::string>());
    }

    // What the Windows walk does with an entry, from what the folder listing says of it.
    void windows_entry_data()
    {
        using namespace tree::windows;
        QTest::addColumn<std::uint32_t>("attributes");
        QTest::addColumn<std::uint32_t>("tag");
        QTest::addColumn<tree::WindowsEntry>("action");
        const std::uint32_t folder = ATTRIBUTE_DIRECTORY;
        const std::uint32_t link = ATTRIBUTE_DIRECTORY | ATTRIBUTE_REPARSE_POINT;
        QTest::addRow("folder") << folder << 0u << tree::WindowsEntry::Enter;
        QTest::addRow("read-only hidden folder")
            << (folder | 0x1u | 0x2u) << 0u << tree::WindowsEntry::Enter;
        QTest::addRow("junction") << link << TAG_MOUNT_POINT << tree::WindowsEntry::Enter;
        QTest::addRow("symbolic link to a folder")
            << link << TAG_SYMLINK << tree::WindowsEntry::Skip;
        QTest::addRow("cloud folder") << link << 0x9000001Au << tree::WindowsEntry::Enter;
        QTest::addRow("file") << 0x20u << 0u << tree::WindowsEntry::List;
        QTest::addRow("symbolic link to a file")
            << (0x20u | ATTRIBUTE_REPARSE_POINT) << TAG_SYMLINK << tree::WindowsEntry::List;
        QTest::addRow("tag of a file without reparse flag")
            << folder << TAG_SYMLINK << tree::WindowsEntry::Enter;
    }
    void windows_entry()
    {
        QFETCH(std::uint32_t, attributes);
        QFETCH(std::uint32_t, tag);
        QFETCH(tree::WindowsEntry, action);
        QCOMPARE(tree::windows_entry(attributes, tag), action);
    }

    void unlistable_folder_data()
    {
        add_walks_and_threads();
    }
    // A folder the walk cannot list is skipped with everything below it, and returned to the
    // caller; so is the walked folder itself.
    void unlistable_folder()
    {
        QFETCH(tree::WalkMethod, method);
        QFETCH(int, threads);
        write_file(root() / "a.txt", "a");
        write_file(root() / "locked/b.txt", "b");
        write_file(root() / "locked/inner/c.txt", "c");
        write_file(root() / "sub/d.txt", "d");
        write_file(root() / "sub/closed/e.txt", "e");
        std::vector<std::string> seen, seen_below;
        tree::Unlisted unlisted, unlisted_below;
        const auto walk_both = [&] {
            seen = rels_of(root(), method, threads, &unlisted);
            seen_below = rels_of(root() / "locked", method, threads, &unlisted_below);
            return true;
        };
#ifdef _WIN32
        test_support::Unreadable locked(root() / "locked");
        test_support::Unreadable closed(root() / "sub/closed");
        walk_both();
        locked.release();
        closed.release();
#else
        test_support::open_to_others(root());
        fs::permissions(root() / "locked", fs::perms::none);
        fs::permissions(root() / "sub/closed", fs::perms::none);
        // As root (CI), the walk runs without root's rights.
        const bool walked = test_support::as_unprivileged(walk_both);
        fs::permissions(root() / "locked", fs::perms::owner_all);
        fs::permissions(root() / "sub/closed", fs::perms::owner_all);
        QVERIFY(walked);
#endif
        QCOMPARE(seen, (std::vector<std::string>{"a.txt", "sub/d.txt"}));
        QCOMPARE(unlisted_rels(unlisted, root()),
                 (std::vector<std::string>{"locked", "sub/closed"}));
        QCOMPARE(seen_below, std::vector<std::string>());
        QCOMPARE(unlisted_rels(unlisted_below, root() / "locked"), std::vector<std::string>{""});
    }

    void listed_folders_are_not_reported_data()
    {
        add_walks_and_threads();
    }
    void listed_folders_are_not_reported()
    {
        QFETCH(tree::WalkMethod, method);
        QFETCH(int, threads);
        write_file(root() / "sub/deep/x.txt", "x");
        fs::create_directory(root() / "empty");
        make_symlink(root() / "sub", root() / "link", true); // not entered: not a failure
        tree::Unlisted unlisted;
        QCOMPARE(rels_of(root(), method, threads, &unlisted),
                 std::vector<std::string>{"sub/deep/x.txt"});
        QCOMPARE(unlisted_rels(unlisted, root()), std::vector<std::string>());
    }

    // 1,000 nested folders, walked on a thread with a 128 KiB stack: the walk's own stack does
    // not grow with the nesting. Under Wine each call on a path costs in proportion to its depth,
    // so the Windows leg goes 400 deep on a 64 KiB stack, still far more than a recursive walk
    // holding a find record per level could fit.
    void deep_nesting_data()
    {
        test_support::add_walk_methods();
    }
    void deep_nesting()
    {
        QFETCH(tree::WalkMethod, method);
#ifdef _WIN32
        if (method == tree::WalkMethod::Portable)
            QSKIP("MinGW's std::filesystem lists no folder past 260 characters");
#endif
#ifdef _WIN32
        constexpr int depth = 400;
        constexpr std::size_t stack_size = 64 * 1024;
#else
        constexpr int depth = 1000;
        constexpr std::size_t stack_size = 128 * 1024;
#endif
        std::string rel;
        for (int i = 0; i < depth; ++i)
            rel += "d/";
        fs::create_directories(root() / rel);
        write_file(root() / (rel + "bottom.txt"), "x");
        struct Run
        {
            fs::path root;
            tree::WalkMethod method;
            std::vector<Seen> seen;
        } run{root(), method, {}};
        pthread_attr_t attributes;
        pthread_attr_init(&attributes);
        pthread_attr_setstacksize(&attributes, stack_size);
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

    void long_paths_data()
    {
        // The system's own walk (std::filesystem lists no long path with every Windows library).
        QTest::addColumn<tree::WalkMethod>("method");
        QTest::addRow("native") << tree::native_walk();
    }
    void long_paths()
    {
        QFETCH(tree::WalkMethod, method);
        // Past 260 characters: the classic limit of Windows paths.
        fs::path deep = root();
        std::string rel;
        while (deep.native().size() < 300) {
            deep /= "dossier-aux-noms-longs";
            rel += "dossier-aux-noms-longs/";
        }
        make_folders(root(), deep);
        std::ofstream(paths::system_path(deep / "f.txt"), std::ios::binary) << "long";
        const auto map = by_rel(walk(root(), method));
        QCOMPARE(map.size(), std::size_t(1));
        const Seen &found = map.at(rel + "f.txt");
        QVERIFY(!found.failed);
        QCOMPARE(found.size, std::uint64_t(4));
        QCOMPARE(found.path, deep / "f.txt");
        QCOMPARE(QByteArray::fromStdString(digest::sha256_file(found.path)),
                 QCryptographicHash::hash("long", QCryptographicHash::Sha256).toHex());
    }

    void missing_root_data()
    {
        test_support::add_walk_methods();
    }
    void missing_root()
    {
        QFETCH(tree::WalkMethod, method);
        tree::Unlisted unlisted;
        QVERIFY(walk(root() / "absent", method, &unlisted).empty());
        QCOMPARE(unlisted_rels(unlisted, root() / "absent"), std::vector<std::string>{""});
    }

#ifndef _WIN32
    // Pipes and names that are not UTF-8 are POSIX matters: a Windows folder holds no pipe and
    // takes its names in UTF-16.
    void fifo_never_opened_data()
    {
        test_support::add_walk_methods();
    }
    void fifo_never_opened()
    {
        QFETCH(tree::WalkMethod, method);
        QCOMPARE(::mkfifo((root() / "pipe").c_str(), 0644), 0);
        // Opening the pipe for reading would wait for a writer: the walk must come back.
        const auto seen = walk(root(), method);
        QCOMPARE(seen.size(), std::size_t(1));
        QVERIFY(!seen[0].failed);
        QVERIFY(!seen[0].regular);
    }

    void names_not_utf8_data()
    {
        test_support::add_walk_methods();
    }
    void names_not_utf8()
    {
        QFETCH(tree::WalkMethod, method);
        const std::string name = "caf\xe9\xff.txt"; // Latin-1 bytes, not UTF-8
        write_file(root() / "d\xfe" / name, "x");
        const auto seen = walk(root(), method);
        QCOMPARE(seen.size(), std::size_t(1));
        QCOMPARE(seen[0].rel, "d\xfe/" + name);
        QCOMPARE(seen[0].path.native(), (root() / "d\xfe" / name).native());
    }
#endif

#ifndef _WIN32
    void path_past_the_limit_data()
    {
        QTest::addColumn<tree::WalkMethod>("method");
        QTest::addColumn<int>("threads");
        QTest::addRow("posix walk") << tree::WalkMethod::Posix << 1;
        QTest::addRow("posix walk, shared") << tree::WalkMethod::Posix << 2;
    }
    // A folder deeper than the longest path the system takes cannot be opened by its path: it
    // is returned as unlisted, with what lies below it. (The Windows walks give the system the
    // extended form, good for 32,767 characters; the portable walk, which reads the status of
    // every entry by its path, finds the folder's status unreadable one level up.)
    void path_past_the_limit()
    {
        QFETCH(tree::WalkMethod, method);
        QFETCH(int, threads);
        write_file(root() / "top.txt", "t");
        const std::string name(200, 'd');
        // Made one level at a time from the one above: no path may reach that deep.
        struct Chain
        {
            std::vector<int> folders;
            std::string name;
            ~Chain()
            {
                ::unlinkat(folders.back(), "bottom.txt", 0);
                for (std::size_t i = folders.size() - 1; i > 0; --i) {
                    ::close(folders[i]);
                    ::unlinkat(folders[i - 1], name.c_str(), AT_REMOVEDIR);
                }
                ::close(folders.front());
            }
        } chain{{::open(root().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)}, name};
        std::size_t length = root().native().size();
        std::string rel, first_too_long;
        while (length < PATH_MAX + name.size()) {
            QCOMPARE(::mkdirat(chain.folders.back(), name.c_str(), 0755), 0);
            chain.folders.push_back(
                ::openat(chain.folders.back(), name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
            QVERIFY(chain.folders.back() >= 0);
            length += 1 + name.size();
            rel += (rel.empty() ? "" : "/") + name;
            if (first_too_long.empty() && length >= PATH_MAX)
                first_too_long = rel;
        }
        const int bottom = ::openat(chain.folders.back(), "bottom.txt", O_CREAT | O_WRONLY, 0644);
        QVERIFY(bottom >= 0);
        ::close(bottom);
        tree::Unlisted unlisted;
        QCOMPARE(rels_of(root(), method, threads, &unlisted), std::vector<std::string>{"top.txt"});
        QCOMPARE(unlisted_rels(unlisted, root()), std::vector<std::string>{first_too_long});
        QVERIFY2(unlisted.front().error == std::errc::filename_too_long,
                 unlisted.front().error.message().c_str());
    }
#endif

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
#ifdef _WIN32
            QCOMPARE(error.code().value(), int(ERROR_FILE_NOT_FOUND));
#else
            QCOMPARE(error.code().value(), ENOENT);
#endif
        }
#ifndef _WIN32
        QCOMPARE(::mkfifo((root() / "pipe").c_str(), 0644), 0);
        QVERIFY_THROWS_EXCEPTION(std::system_error, digest::sha256_file(root() / "pipe"));
#endif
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
        fs::create_directory(root() / "folder");
        files::ContentCompare contents;
        using R = files::ContentCompare::Result;
        QCOMPARE(contents.compare(root() / "absent", root() / "a"), R::Unreadable);
        QCOMPARE(contents.compare(root() / "a", root() / "absent"), R::Unreadable);
        QCOMPARE(contents.compare(root() / "folder", root() / "folder"), R::Unreadable);
#ifndef _WIN32
        QCOMPARE(::mkfifo((root() / "pipe").c_str(), 0644), 0);
        QCOMPARE(contents.compare(root() / "pipe", root() / "pipe"), R::Unreadable);
#endif
        QCOMPARE(contents.compare(root() / "a", root() / "a"), R::Same);
    }
};

QTEST_GUILESS_MAIN(TestTreeWalk)
#include "test_tree_walk.moc"
