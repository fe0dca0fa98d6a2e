// The disk map of the large-file finder: what gathering the sizes adds to the search, the
// layout of 100,000 files, a repaint at 1600×1000 and the memory of 1,000,000 files.
// Usage: bench_disk_map [--runs N] [--dir FOLDER]; prints the medians.
#include "tools/files/space/disk_map_view.h"
#include "tools/files/space/large_files.h"
#include "tools/files/space/size_tree.h"
#include "tools/files/space/treemap_layout.h"

#include "bench_large_tree.h"

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t MINIMUM = 100ull * 1024 * 1024; // the tool's default threshold

double seconds(const std::function<void()> &work)
{
    const auto start = Clock::now();
    work();
    return bench::seconds_since(start);
}

using bench::median;

// The untimed first call comes on top of `runs`, so `work` is called runs + 1 times, and a
// variable it sets from outside keeps the value of the last call. `runs` has to be at least 1, or
// the median would be given an empty list.
double median_of(int runs, const std::function<void()> &work)
{
    work(); // warm
    std::vector<double> times;
    for (int i = 0; i < runs; ++i)
        times.push_back(seconds(work));
    return median(times);
}

// Resident memory now and at its highest since the last reset, in bytes.
std::uint64_t status_field(const char *field)
{
    std::ifstream in("/proc/self/status");
    std::string line;
    // `field` has to start the line, colon included, so that the number follows straight after it.
    // strtoull skips the blanks and stops at the unit: "VmRSS: 2048 kB" gives 2048 × 1024 =
    // 2,097,152 bytes. A field that isn't found gives 0.
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0)
            return std::strtoull(line.c_str() + std::strlen(field), nullptr, 10) * 1024;
    return 0;
}

void reset_peak()
{
    // On Linux, writing 5 here lowers VmHWM to the present resident size, so a later reading shows
    // the peak reached since. The temporary stream is closed at the end of the statement, which
    // completes the write before the function returns.
    std::ofstream("/proc/self/clear_refs") << "5";
}

// 1,000,000 files as a walk would give them: 1,000 folders of 1,000 files, or one folder.
files::SizeTree synthetic(bool one_folder)
{
    files::SizeTreeBuilder builder;
    std::string rel;
    // The sequence starts from the same value on each call and wraps modulo 2^64, so both shapes
    // of the tree get the same sizes in the same order.
    std::uint64_t size = 12345;
    for (int f = 0; f < 1000; ++f) {
        const std::string folder = one_folder ? std::string("tout/")
                                              : "dossier" + std::to_string(f / 40) + "/sous" +
                                                    std::to_string(f % 40) + "/";
        for (int i = 0; i < 1000; ++i) {
            // Numbered across folders, not within each, as one folder may hold all the files: f =
            // 2, i = 5 gives fichier2005.jpg, a name no other pair gives.
            rel = folder + "fichier" + std::to_string(f * 1000 + i) + ".jpg";
            size = size * 6364136223846793005ull + 1442695040888963407ull;
            builder.add(rel, (size >> 40) % (64 * 1024 * 1024));
        }
    }
    return builder.finish("/synthetique");
}

} // namespace

int main(int argc, char **argv)
{
    int runs = 7;
    fs::path dir = "/tmp/tavrendo-bench-filetools";
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        // An option given last, without its value, is ignored. atoi turns text that isn't a number
        // into 0, which the max lifts to 1, so there is at least one timing.
        if (argument == "--runs" && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--dir" && i + 1 < argc)
            dir = argv[++i];
    }
    const fs::path tree_root = dir / "arbre";
    fs::create_directories(dir);
    bench_large_tree::make_tree(tree_root, MINIMUM);
    std::printf("runs: %d, medians, page cache warm\n", runs);

    // The search alone, then with the sizes gathered, alternating.
    std::vector<double> plain, gathered, joined;
    std::size_t nodes = 0;
    const auto search_plain = [&] { files::find_large_files(tree_root, MINIMUM); };
    // finish() is timed on its own but also lies within the time of the whole call, so the joining
    // figure is a part of the figure with the sizes, not an addition to it.
    const auto search_gathering = [&] {
        files::SizeTreeBuilder builder;
        files::find_large_files(tree_root, MINIMUM, platform::current_os(), tree::native_walk(),
                                nullptr, &builder);
        const auto start = Clock::now();
        nodes = builder.finish(tree_root).count();
        joined.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    };
    // Untimed warm-up of both. The second call still adds to `joined`, which ends up with one
    // value more than `gathered`: 15 against 14 for 7 runs.
    search_plain();
    search_gathering();
    for (int i = 0; i < runs * 2; ++i) {
        plain.push_back(seconds(search_plain));
        gathered.push_back(seconds(search_gathering));
    }
    const double a = median(plain), b = median(gathered);
    std::printf("search of 100,000 files\n  list only        %7.1f ms\n"
                "  with the sizes   %7.1f ms   (%+.1f %%, %zu nodes; joining them %.1f ms)\n",
                a * 1e3, b * 1e3, (b / a - 1) * 100, nodes, median(joined) * 1e3);

    // The trees built in the timed runs are gone, so the search is done once more to keep one for
    // the layout and the widgets.
    files::SizeTreeBuilder builder;
    files::find_large_files(tree_root, MINIMUM, platform::current_os(), tree::native_walk(),
                            nullptr, &builder);
    const auto tree = std::make_shared<const files::SizeTree>(builder.finish(tree_root));
    const QRectF area(0, 0, 1600, 1000);
    files::MapMetrics metrics;
    std::size_t cells = 0;
    const double layout = median_of(runs, [&] {
        cells = files::lay_out_map(*tree, files::SizeTree::ROOT, area, metrics).size();
    });
    std::printf("layout of 100,000 files at 1600x1000   %7.1f ms   (%zu rectangles)\n",
                layout * 1e3, cells);

    QApplication app(argc, argv);
    DiskMapView view;
    view.resize(1600, 1000);
    view.set_tree(tree);
    QImage image(1600, 1000, QImage::Format_ARGB32_Premultiplied);
    const double paint = median_of(runs, [&] {
        // The painter ends with each run, as an image takes only one active painter at a time.
        QPainter painter(&image);
        view.render(&painter);
    });
    std::printf("repaint at 1600x1000 (offscreen image)  %7.1f ms\n", paint * 1e3);
    // What the user waits for on a zoom: the layout, the folder line and the legend.
    DiskMap panel;
    panel.resize(1600, 1060);
    panel.show();
    QCoreApplication::processEvents();
    panel.set_tree(tree);
    const double zoom = median_of(runs, [&] {
        panel.view->show_folder(tree->node(files::SizeTree::ROOT).first_child);
        panel.view->go_up();
    });
    std::printf("zoom in and back out (layout and legend)  %7.1f ms\n", zoom * 1e3);

    for (const bool one_folder : {false, true}) {
        const std::uint64_t before = status_field("VmRSS:");
        reset_peak();
        std::uint64_t kept_bytes = 0;
        double build = 0, big_layout = 0;
        {
            std::unique_ptr<files::SizeTree> big;
            build =
                seconds([&] { big = std::make_unique<files::SizeTree>(synthetic(one_folder)); });
            kept_bytes = big->memory_bytes();
            // This and the peak are read before the layout runs below, so that their rectangles
            // aren't counted as part of the tree.
            const std::uint64_t held = status_field("VmRSS:");
            std::printf("1,000,000 files%s\n  gathered and joined   %7.1f ms\n"
                        "  tree kept             %7.1f MB (resident +%.1f MB, peak +%.1f MB)\n",
                        one_folder ? " in one folder" : " in 1,000 folders", build * 1e3,
                        double(kept_bytes) / 1e6, double(held - before) / 1e6,
                        double(status_field("VmHWM:") - before) / 1e6);
            big_layout = median_of(std::max(1, runs / 2), [&] {
                cells = files::lay_out_map(*big, files::SizeTree::ROOT, area, metrics).size();
            });
            std::printf("  layout at 1600x1000   %7.1f ms   (%zu rectangles)\n", big_layout * 1e3,
                        cells);
            // Hands the tree over without copying it and leaves `big` null, so whatever reads *big
            // has to come before.
            std::shared_ptr<const files::SizeTree> shared = std::move(big);
            const double shown = median_of(std::max(1, runs / 2), [&] {
                panel.set_tree(shared);
                panel.view->show_folder(shared->node(files::SizeTree::ROOT).first_child);
            });
            std::printf("  shown, then zoomed (layout and legend, twice)  %7.1f ms\n", shown * 1e3);
            // The panel outlives this round's tree, so it is given none before `shared` goes out
            // of scope and the next round reads its base figure.
            panel.set_tree(nullptr);
        }
    }
    return 0;
}
