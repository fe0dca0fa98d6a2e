// Folder hashes against sha256sum, in the same run, alternating, warm (every file read once
// before the first timing):
//
//  1. A folder of FILES files totalling TOTAL MiB (sizes spread around the mean): folder_hash::
//     hash_folder (two files at a time) against `sha256sum` given every file at once.
//  2. One file of SINGLE MiB: hash_folder on a folder holding it alone, against the fingerprint
//     of that file (SHA-256 and MD5 from one read, the window's single-file path).
//
//   bench_folder_hash [--runs N] [--files FILES] [--total-mib TOTAL] [--single-mib SINGLE]
//                     [--dir FOLDER] [--keep]
//
// Defaults: 5 runs, 2,000 files, 2048 MiB, 1024 MiB, /tmp/tavrendo-bench-folderhash.
#include "tools/security/fingerprint/fingerprint.h"
#include "tools/security/fingerprint/folder_hash.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

void write_random(const fs::path &file, std::uint64_t size, std::mt19937_64 &random)
{
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    std::vector<std::uint64_t> block(1 << 17);
    while (size > 0) {
        for (auto &word : block)
            word = random();
        const std::uint64_t chunk = std::min<std::uint64_t>(size, block.size() * 8);
        out.write(reinterpret_cast<const char *>(block.data()), std::streamsize(chunk));
        size -= chunk;
    }
}

double seconds(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e9;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

void run_shell(const std::string &command)
{
    if (std::system(command.c_str()) != 0) {
        std::fprintf(stderr, "failed: %s\n", command.c_str());
        std::exit(1);
    }
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    int runs = 5;
    std::uint64_t files = 2000, total_mib = 2048, single_mib = 1024;
    fs::path dir = "/tmp/tavrendo-bench-folderhash";
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const auto next = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (arg == "--runs")
            runs = std::stoi(next());
        else if (arg == "--files")
            files = std::stoull(next());
        else if (arg == "--total-mib")
            total_mib = std::stoull(next());
        else if (arg == "--single-mib")
            single_mib = std::stoull(next());
        else if (arg == "--dir")
            dir = next();
        else if (arg == "--keep")
            keep = true;
    }
    const fs::path tree = dir / "tree";
    const fs::path single = dir / "single";
    std::mt19937_64 random(21);
    if (!fs::exists(tree)) {
        // Sizes from half to one and a half times the mean, in 40 folders.
        const std::uint64_t mean = total_mib * 1024 * 1024 / files;
        std::uniform_int_distribution<std::uint64_t> size(mean / 2, mean + mean / 2);
        for (std::uint64_t i = 0; i < files; ++i)
            write_random(tree / ("d" + std::to_string(i % 40)) / ("f" + std::to_string(i)),
                         size(random), random);
        write_random(single / "large.bin", single_mib * 1024 * 1024, random);
    }
    const std::string quoted_tree = "'" + tree.string() + "'";
    const std::string peer =
        "cd " + quoted_tree + " && find . -type f -print0 | xargs -0 sha256sum > /dev/null";
    // Warm: every file read once.
    run_shell(peer);
    folder_hash::hash_folder(single);

    std::vector<double> ours, theirs, folder_single, fingerprint_single;
    for (int run = 0; run < runs; ++run) {
        std::size_t hashed = 0;
        ours.push_back(seconds([&] { hashed = folder_hash::hash_folder(tree).files; }));
        theirs.push_back(seconds([&] { run_shell(peer); }));
        if (hashed != files) {
            std::fprintf(stderr, "hashed %zu files of %llu\n", hashed,
                         static_cast<unsigned long long>(files));
            return 1;
        }
        folder_single.push_back(seconds([&] { folder_hash::hash_folder(single); }));
        fingerprint_single.push_back(
            seconds([&] { fingerprint::fingerprint(single / "large.bin"); }));
    }
    std::printf("%llu files, %llu MiB, %d runs (medians)\n", static_cast<unsigned long long>(files),
                static_cast<unsigned long long>(total_mib), runs);
    std::printf("  folder hashes  %.3f s\n  sha256sum      %.3f s\n  ratio          %.2fx\n",
                median(ours), median(theirs), median(ours) / median(theirs));
    std::printf("one file of %llu MiB\n", static_cast<unsigned long long>(single_mib));
    std::printf("  folder hashes  %.3f s\n  fingerprint    %.3f s (SHA-256 and MD5)\n"
                "  ratio          %.2fx\n",
                median(folder_single), median(fingerprint_single),
                median(folder_single) / median(fingerprint_single));
    if (!keep)
        fs::remove_all(dir);
    return 0;
}
