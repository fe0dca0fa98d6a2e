// Our fingerprint, two-file comparison and large-file search against the system's own tools,
// in one run, alternating, page cache warm. Prints each median and the ratio ours / theirs.
//
//   bench_filetools [--runs N] [--dir FOLDER] [--keep]
//
// The data (a 1 GiB file, two equal 200 MiB files, a tree of 100,000 files whose sizes are set
// with ftruncate and take no room) is made under FOLDER (default /tmp/tavrendo-bench-filetools)
// and removed at the end unless --keep is given; files of the right size are reused.
#include "bench_support.h"
#include "common/block_reader.h"
#include "tools/files/compare/file_compare.h"
#include "tools/files/space/large_files.h"
#include "tools/security/fingerprint/fingerprint.h"

#include "bench_large_tree.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <openssl/evp.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using bench::cpu_seconds;
using bench::measure;
using bench::median;
using bench::Timing;
using bench::write_random;

constexpr std::uint64_t MIB = 1024 * 1024;
constexpr std::uint64_t SEARCH_MINIMUM = 100 * MIB; // the tool's default threshold

struct Pair
{
    const char *name;
    std::function<void()> ours;
    std::function<void()> theirs;
    const char *peer;
};

void compare(const Pair &pair, int runs)
{
    pair.ours(); // warm both before measuring
    pair.theirs();
    std::vector<double> ours, theirs, ours_cpu, theirs_cpu;
    for (int i = 0; i < runs; ++i) {
        const Timing a = measure(pair.ours, [] { return cpu_seconds(RUSAGE_SELF); });
        const Timing b = measure(pair.theirs, [] { return cpu_seconds(RUSAGE_CHILDREN); });
        ours.push_back(a.wall);
        ours_cpu.push_back(a.cpu);
        theirs.push_back(b.wall);
        theirs_cpu.push_back(b.cpu);
    }
    const double a = median(ours), b = median(theirs);
    std::printf("%s\n  ours   %7.3f s (cpu %6.3f s)\n  %-6s %7.3f s (cpu %6.3f s)   %s\n"
                "  ratio  %.2fx\n",
                pair.name, a, median(ours_cpu), "peer", b, median(theirs_cpu), pair.peer, a / b);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    const auto [runs, dir, keep] = bench::folder_run(argc, argv, "/tmp/tavrendo-bench-filetools");
    fs::create_directories(dir);
    const fs::path big = dir / "un-gio.bin";
    const fs::path a = dir / "a.bin";
    const fs::path b = dir / "b.bin";
    const fs::path tree = dir / "arbre";
    write_random(big, 1024 * MIB, 1);
    write_random(a, 200 * MIB, 2);
    write_random(b, 200 * MIB, 2);
    bench_large_tree::make_tree(tree, SEARCH_MINIMUM);
    std::printf("runs: %d, alternating, medians (wall time; processor time beside it)\n", runs);

    const std::string big_text = big.string();
    compare({"fingerprint 1 GiB (SHA-256 + MD5)", [&] { fingerprint::fingerprint(big); },
             [&] {
                 bench::run_quiet({"md5sum", big_text});
             },
             "md5sum FILE"},
            runs);
    compare({"fingerprint 1 GiB (SHA-256 + MD5)", [&] { fingerprint::fingerprint(big); },
             [&] {
                 bench::run_quiet({"sha256sum", big_text});
             },
             "sha256sum FILE"},
            runs);
    // The floor of the fingerprint: OpenSSL's MD5 alone, on one thread, over the same blocks.
    std::vector<char> block(blocks::BLOCK_SIZE);
    EVP_MD *md5 = EVP_MD_fetch(nullptr, "MD5", nullptr);
    EVP_MD_CTX *context = EVP_MD_CTX_new();
    compare({"reference: OpenSSL MD5 alone, 1 GiB",
             [&] {
                 EVP_DigestInit_ex2(context, md5, nullptr);
                 blocks::for_each_block(big, block, [&](const char *data, std::size_t size) {
                     EVP_DigestUpdate(context, data, size);
                 });
                 unsigned char digest[EVP_MAX_MD_SIZE];
                 unsigned int length = 0;
                 EVP_DigestFinal_ex(context, digest, &length);
             },
             [&] {
                 bench::run_quiet({"md5sum", big_text});
             },
             "md5sum FILE"},
            runs);
    EVP_MD_CTX_free(context);
    EVP_MD_free(md5);
    compare({"comparison of two equal 200 MiB",
             [&] {
                 if (files::compare_files(a, b) != files::Verdict::Identical)
                     std::abort();
             },
             [&] {
                 bench::run_quiet({"sha256sum", a.string(), b.string()});
             },
             "sha256sum A B"},
            runs);
    const std::string find_command = "find '" + tree.string() + "' -type f -size +" +
                                     std::to_string(SEARCH_MINIMUM - 1) +
                                     "c -printf '%s %p\\n' | sort -rn";
    std::size_t found = 0;
    compare({"large-file search, 100,000 files",
             [&] {
                 const auto search = files::find_large_files(tree, SEARCH_MINIMUM);
                 found = std::size_t(files::large_file_lines(search.found).size());
             },
             [&] {
                 bench::run_quiet({"sh", "-c", find_command});
             },
             "find -size +Nc -printf | sort -rn"},
            runs);
    std::printf("search: %zu files of at least %llu bytes\n", found,
                static_cast<unsigned long long>(SEARCH_MINIMUM));

    if (!keep)
        fs::remove_all(dir);
    return 0;
}
