// How the folder comparison and the large-file search grow with the number of files: each runs
// on trees of 10,000, 100,000 and 1,000,000 files, page cache warm, beside `diff -rq` and
// `find | sort`, and prints the time per file and the peak memory per file at each size.
//
//   bench_scale [--runs N] [--dir FOLDER] [--make] [--sizes 10000,100000,1000000] [--no-peers]
//               [--search-only]
//
// The trees are made once under FOLDER (default /tmp/tavrendo-scale) and kept between runs:
// pair-N/A and pair-N/B, N files of 32 B to 4 KiB (one page each, so that both sides of the
// largest pair fit in the page cache) in folders of 20, the same bytes on both sides; large-N,
// N sparse files in folders of 100, one in ten of at least 100 MiB. --make only makes them;
// --search-only leaves out the folder comparison. The large-file finder is the search as its
// window runs it, with the sizes of every file for its map.
// Each measured run is a child process of its own, whose peak resident size past its size at the
// start is its memory.
#include "bench_large_tree.h"
#include "bench_support.h"

#include "tools/files/compare/folder_compare_engine.h"
#include "tools/files/space/large_files.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using bench::median;

constexpr std::uint64_t SEARCH_MINIMUM = 100 * bench::MIB;
constexpr int FILES_PER_FOLDER = 20;
constexpr int SUB_FOLDERS = 100;

// The two equal sides of `files` files under `root`, made once ("ready" marks a finished pair).
void make_pair(const fs::path &root, int files)
{
    if (fs::exists(root / "ready"))
        return;
    std::fprintf(stderr, "making %s (%d files a side)\n", root.c_str(), files);
    fs::remove_all(root);
    std::mt19937_64 random(20261216);
    std::vector<char> pool(16 * bench::MIB);
    for (char &byte : pool)
        byte = char(random());
    std::uniform_int_distribution<std::size_t> size_of(32, 4096);
    std::uniform_int_distribution<std::size_t> offset_of(0, pool.size() - 4096);
    for (int n = 0; n < files;) {
        char folder[32];
        const int index = n / FILES_PER_FOLDER;
        std::snprintf(folder, sizeof folder, "d%03d/s%03d", index / SUB_FOLDERS,
                      index % SUB_FOLDERS);
        for (const char *side : {"A", "B"})
            fs::create_directories(root / side / folder);
        for (int f = 0; f < FILES_PER_FOLDER && n < files; ++f, ++n) {
            char name[16];
            std::snprintf(name, sizeof name, "f%02d.bin", f);
            const std::size_t size = size_of(random);
            const char *bytes = pool.data() + offset_of(random);
            for (const char *side : {"A", "B"})
                bench::write_bytes(root / side / folder / name, bytes, size);
        }
    }
    bench::write_bytes(root / "ready", "", 0);
}

double seconds_of(const std::function<void()> &action)
{
    const auto start = bench::Clock::now();
    action();
    return bench::seconds_since(start);
}

struct Result
{
    double wall = 0;
    double peak = 0;
    double peer = 0;
};

Result measure(int runs, const std::function<void()> &ours, const std::function<void()> &peer)
{
    bench::peak_in_child(ours); // warms the page cache; in a child, whose heap goes with it
    std::vector<double> walls, peaks, peers;
    for (int i = 0; i < runs; ++i) {
        // Alternate which one runs first, so neither always finds the other's warm caches.
        if (peer && i % 2)
            peers.push_back(seconds_of(peer));
        const bench::Peak run = bench::peak_in_child(ours);
        walls.push_back(run.wall);
        peaks.push_back(run.bytes);
        if (peer && i % 2 == 0)
            peers.push_back(seconds_of(peer));
    }
    return {median(walls), median(peaks), peers.empty() ? 0 : median(peers)};
}

} // namespace

int main(int argc, char **argv)
{
    bool make_only = false, peers = true, compare = true;
    std::vector<int> sizes = {10000, 100000, 1000000};
    const auto options =
        bench::folder_run(argc, argv, "/tmp/tavrendo-scale", [&](const std::string &arg, int &i) {
            if (arg == "--make")
                make_only = true;
            else if (arg == "--no-peers")
                peers = false;
            else if (arg == "--search-only")
                compare = false;
            else if (arg == "--sizes" && i + 1 < argc) {
                sizes.clear();
                std::stringstream list(argv[++i]);
                for (std::string size; std::getline(list, size, ',');)
                    sizes.push_back(std::atoi(size.c_str()));
            } else
                return false;
            return true;
        });
    bool runs_given = false;
    for (int i = 1; i < argc; ++i)
        runs_given = runs_given || std::string(argv[i]) == "--runs";
    const int runs = runs_given ? options.runs : 5;
    const fs::path dir = options.dir;
    for (const int size : sizes) {
        make_pair(dir / ("pair-" + std::to_string(size)), size);
        bench_large_tree::make_tree(dir / ("large-" + std::to_string(size)), SEARCH_MINIMUM,
                                    size / 1000);
    }
    // The search where a second thread has nothing to take: one folder of 10,000 files.
    const fs::path one_folder = dir / "one-folder";
    if (!fs::exists(one_folder / "done")) {
        fs::remove_all(one_folder);
        fs::create_directories(one_folder);
        for (int i = 0; i < 10000; ++i)
            bench::write_sparse(one_folder / ("fichier" + std::to_string(i) + ".bin"),
                                i % 10 == 0 ? SEARCH_MINIMUM + std::uint64_t(i) : std::uint64_t(i));
        bench::write_bytes(one_folder / "done", "", 0);
    }
    if (make_only)
        return 0;

    std::printf("runs: %d, medians, page cache warm; memory: the peak of the resident size "
                "past that at the start, in a child process of its own\n",
                runs);
    std::printf("%-22s %9s %10s %11s %12s %9s %8s\n", "", "files", "ours (s)", "µs / file",
                "peak (MiB)", "B / file", "ours/peer");
    for (const int size : sizes) {
        const fs::path pair = dir / ("pair-" + std::to_string(size));
        const fs::path large = dir / ("large-" + std::to_string(size));
        const fs::path a = pair / "A", b = pair / "B";
        auto print = [&](const char *name, const Result &r) {
            const double memory = r.peak;
            std::printf("%-22s %9d %10.3f %11.2f %12.1f %9.0f %8.2f\n", name, size, r.wall,
                        r.wall / size * 1e6, memory / double(bench::MIB), memory / size,
                        r.peer > 0 ? r.wall / r.peer : 0.0);
            std::fflush(stdout);
        };
        if (compare)
            print("folder comparison",
                  measure(
                      runs, [&] { folder_compare::work(a, b); },
                      peers ? std::function<void()>([&] {
                          bench::run_quiet({"diff", "-rq", a.string(), b.string()});
                      })
                            : std::function<void()>()));
        const std::string find = "find '" + large.string() + "' -type f -size +" +
                                 std::to_string(SEARCH_MINIMUM - 1) +
                                 "c -printf '%s %p\\n' | sort -rn";
        print("large-file search", measure(
                                       runs,
                                       [&] {
                                           const auto search =
                                               files::find_large_files(large, SEARCH_MINIMUM);
                                           files::large_file_lines(search.found);
                                       },
                                       peers ? std::function<void()>([&] {
                                           bench::run_quiet({"sh", "-c", find});
                                       })
                                             : std::function<void()>()));
        // What the finder's window does: the same search keeping every file in the tree of its
        // map, and each line made once, as a list scrolled from end to end makes them.
        print("large-file finder",
              measure(
                  runs,
                  [&] {
                      const auto search = files::find_large_file_tree(large, SEARCH_MINIMUM);
                      for (const std::uint32_t node : search.found)
                          files::large_file_line(files::large_file(*search.tree, node));
                  },
                  peers ? std::function<void()>([&] {
                      bench::run_quiet({"sh", "-c", find});
                  })
                        : std::function<void()>()));
    }
    const std::string find_one = "find '" + one_folder.string() + "' -type f -size +" +
                                 std::to_string(SEARCH_MINIMUM - 1) +
                                 "c -printf '%s %p\\n' | sort -rn";
    const Result one = measure(
        runs,
        [&] {
            const auto search = files::find_large_files(one_folder, SEARCH_MINIMUM);
            files::large_file_lines(search.found);
        },
        peers ? std::function<void()>([&] {
            bench::run_quiet({"sh", "-c", find_one});
        })
              : std::function<void()>());
    // The same search on one thread, as the shared walk was before it took a second one.
    const Result one_thread =
        measure(runs,
                [&] {
                    std::vector<files::LargeFile> found;
                    tree::walk_tree(one_folder, [&](const tree::WalkEntry &entry) {
                        if (!entry.error && entry.size >= SEARCH_MINIMUM)
                            found.push_back({entry.size, entry.path()});
                    });
                    files::sort_large_files(found);
                    files::large_file_lines(found);
                },
                {});
    std::printf("large-file search, one folder of 10,000 files: %.4f s (find | sort %.4f s, "
                "%.2fx); the walk of one thread %.4f s (%.2fx)\n",
                one.wall, one.peer, one.peer > 0 ? one.wall / one.peer : 0.0, one_thread.wall,
                one.wall / one_thread.wall);

    // What the machine's second core gives such a walk at all: the one-thread walk of the largest
    // tree measured, alone and then twice at once on two threads. The shared walk cannot go
    // faster than the pair does per walk.
    const fs::path widest = dir / ("large-" + std::to_string(sizes.back()));
    const auto one_walk = [&] {
        std::uint64_t total = 0;
        tree::walk_tree(widest, [&](const tree::WalkEntry &entry) { total += entry.size; });
        return total;
    };
    const Result alone = measure(runs, [&] { one_walk(); }, {});
    const Result pair = measure(runs,
                                [&] {
                                    std::thread other(one_walk);
                                    one_walk();
                                    other.join();
                                },
                                {});
    std::printf("the walk of one thread, %d files: %.4f s alone, %.4f s for two at once on two "
                "threads: two cores do %.2fx the work of one\n",
                sizes.back(), alone.wall, pair.wall, 2 * alone.wall / pair.wall);
    return 0;
}
