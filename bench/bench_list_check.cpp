// The check of a long checksum list against `sha256sum -c` on the same file, in the same run,
// alternating, page cache warm:
//
//  1. "newlines": a list of SIZE MiB of line feeds alone, nothing to judge: the reading itself.
//  2. "entries": a list of SIZE MiB of entries naming files that are not there, each judged.
//
//   bench_list_check [--runs N] [--size-mib SIZE] [--dir FOLDER] [--keep]
//
// Defaults: 7 runs, 63 MiB, /tmp/tavrendo-bench-listcheck. Each run is a child process of its
// own. Ours: the peak of the child's resident size past its size before the check (what the
// check took). GNU's: the peak resident size of the whole process (ru_maxrss), which includes
// its program and libraries; the wall time of both is that of the child process.
#include "bench_support.h"

#include "tools/security/fingerprint/folder_hash.h"

#include <cstdio>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct Run
{
    double wall = 0;  // seconds
    double bytes = 0; // peak memory
};

// `sha256sum -c LIST` in the list's folder, its outputs thrown away (it finds no file, or no
// line, and says so): its wall time and peak resident size.
Run gnu_check(const fs::path &list)
{
    std::fflush(stdout);
    std::string program = "sha256sum", check = "-c", name = list.filename().string();
    char *argv[] = {program.data(), check.data(), name.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addchdir_np(&actions, list.parent_path().c_str());
    const auto start = bench::Clock::now();
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv, environ) != 0) {
        std::fprintf(stderr, "cannot start sha256sum\n");
        std::exit(1);
    }
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    return {bench::seconds_since(start), double(usage.ru_maxrss) * 1024};
}

Run ours(const fs::path &list, std::size_t expected_entries)
{
    const bench::Peak peak = bench::peak_in_child([&] {
        const auto result = folder_hash::verify_list(list);
        if (result.entries.size() != expected_entries || result.unreadable_lines != 0)
            ::_exit(2);
    });
    return {peak.wall, peak.bytes};
}

void write_list(const fs::path &file, std::uint64_t size, bool entries, std::size_t &count)
{
    std::string content;
    content.reserve(size);
    count = 0;
    if (!entries) {
        content.assign(size, '\n');
    } else {
        const std::string hash(64, '0');
        while (content.size() < size) {
            std::string line = hash + "  ./dossier" + std::to_string(count % 100) + "/absent" +
                               std::to_string(count) + ".bin\n";
            if (content.size() + line.size() > size)
                break;
            content += line;
            ++count;
        }
        content.append(size - content.size(), '\n');
    }
    bench::write_bytes(file, content.data(), content.size());
}

} // namespace

int main(int argc, char **argv)
{
    std::uint64_t size_mib = 63;
    const bench::FolderRun run = bench::folder_run(
        argc, argv, "/tmp/tavrendo-bench-listcheck", [&](const std::string &argument, int &i) {
            if (argument == "--size-mib" && i + 1 < argc) {
                size_mib = std::stoull(argv[++i]);
                return true;
            }
            return false;
        });
    fs::create_directories(run.dir);
    const std::uint64_t size = size_mib * bench::MIB;
    std::printf("a list of %llu MiB, %d runs, medians; ours: peak memory past the start, GNU: "
                "peak resident size\n",
                static_cast<unsigned long long>(size_mib), run.runs);
    std::printf("%-9s %9s %9s %8s %11s %11s %8s %10s\n", "list", "ours (s)", "GNU (s)", "ratio",
                "ours (MiB)", "GNU (MiB)", "ours/file", "entries");
    for (const bool entries : {false, true}) {
        const fs::path list = run.dir / (entries ? "entries.sha256" : "newlines.sha256");
        std::size_t count = 0;
        write_list(list, size, entries, count);
        ours(list, count); // warm
        gnu_check(list);
        std::vector<double> our_walls, our_bytes, gnu_walls, gnu_bytes;
        for (int round = 0; round < run.runs; ++round)
            bench::in_turn(round, {[&] {
                                       const Run r = ours(list, count);
                                       our_walls.push_back(r.wall);
                                       our_bytes.push_back(r.bytes);
                                   },
                                   [&] {
                                       const Run r = gnu_check(list);
                                       gnu_walls.push_back(r.wall);
                                       gnu_bytes.push_back(r.bytes);
                                   }});
        const double our_wall = bench::median(our_walls), gnu_wall = bench::median(gnu_walls);
        const double our_peak = bench::median(our_bytes), gnu_peak = bench::median(gnu_bytes);
        std::printf("%-9s %9.3f %9.3f %7.2fx %11.1f %11.1f %7.2fx %10zu\n",
                    entries ? "entries" : "newlines", our_wall, gnu_wall, our_wall / gnu_wall,
                    our_peak / double(bench::MIB), gnu_peak / double(bench::MIB),
                    our_peak / double(size), count);
    }
    if (!run.keep)
        fs::remove_all(run.dir);
    return 0;
}
