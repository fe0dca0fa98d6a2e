// The folder comparison's `work` against its peers, in one run, alternating: `diff -rq` on the
// small-file trees, `sha256sum` over the large files, and a plain Python walk-and-hash on all;
// first the peak memory of `work` on each case, each in a child process of its own.
// Usage: bench_folders [data folder, default /tmp/tavrendo-bench] [rounds, default 5] [--cold]
// With 0 rounds, only the memory is measured.
// With --cold, only the identical small-file trees are compared against `diff -rq`, the page
// cache dropped before each run (which takes root).
#include "bench_folder_trees.h"
#include "bench_support.h"

#include "tools/files/compare/folder_compare_engine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace fs = std::filesystem;

namespace {

using bench::cpu_seconds;
using bench::median;
using bench::Timing;

// Wall time and processor time (user + system, this process and its children) of an action.
Timing measure(const std::function<void()> &action)
{
    return bench::measure(action,
                          [] { return cpu_seconds(RUSAGE_SELF) + cpu_seconds(RUSAGE_CHILDREN); });
}

// Empties the page cache (root only).
void drop_caches()
{
    ::sync();
    const int fd = ::open("/proc/sys/vm/drop_caches", O_WRONLY);
    if (fd < 0 || ::write(fd, "3", 1) != 1) {
        std::fprintf(stderr, "cannot drop the page cache (root only)\n");
        std::exit(1);
    }
    ::close(fd);
}

// `work` and `diff -rq` on the same pair, each after the page cache was emptied.
int cold_runs(const fs::path &a, const fs::path &b, int rounds)
{
    std::vector<double> ours, peer;
    for (int round = 0; round < rounds; ++round) {
        auto run_ours = [&] {
            drop_caches();
            ours.push_back(measure([&] { folder_compare::work(a, b); }).wall);
        };
        auto run_peer = [&] {
            drop_caches();
            peer.push_back(measure([&] { bench::run_quiet({"diff", "-rq", a, b}); }).wall);
        };
        bench::in_turn(round, {run_ours, run_peer});
    }
    const double o = median(ours), p = median(peer);
    std::printf("Médianes sur %d tours, cache vidé avant chaque passe, temps écoulé :\n"
                "work %.3f s, diff -rq %.3f s, work/diff %.2f\n",
                rounds, o, p, o / p);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> positional;
    bool cold = false;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--cold")
            cold = true;
        else
            positional.push_back(argv[i]);
    }
    const fs::path data =
        positional.size() > 0 ? fs::path(positional[0]) : fs::path("/tmp/tavrendo-bench");
    const int rounds = positional.size() > 1 ? std::atoi(positional[1].c_str()) : 5;
    bench_trees::generate(data);
    const fs::path small_a = data / "small/A", small_b = data / "small/B",
                   small_c = data / "small/C";
    const fs::path big_a = data / "big/A", big_b = data / "big/B";
    std::vector<std::string> big_files = {"sha256sum"};
    for (const fs::path &side : {big_a, big_b})
        for (std::size_t i = 0; i < bench_trees::BIG_FILES; ++i)
            big_files.push_back((side / ("gros" + std::to_string(i) + ".bin")).string());

    struct Case
    {
        std::string name;
        fs::path a, b;
        std::vector<std::string> peer; // the native peer
    };
    const std::vector<Case> cases = {
        {"petits fichiers, identiques", small_a, small_b, {"diff", "-rq", small_a, small_b}},
        {"petits fichiers, 1 % modifié", small_a, small_c, {"diff", "-rq", small_a, small_c}},
        {"10 fichiers de 200 Mio", big_a, big_b, big_files},
    };

    // First, while this process has allocated nothing that a child could reuse.
    std::printf("Mémoire de pointe de work (taille résidente au-delà de celle du départ, "
                "dans un processus enfant) :\n");
    for (const Case &c : cases)
        std::printf("%-30s %9.1f Mio\n", c.name.c_str(),
                    bench::peak_in_child([&] { folder_compare::work(c.a, c.b); }).bytes / 1048576);
    if (rounds < 1)
        return 0;
    if (cold)
        return cold_runs(cases.front().a, cases.front().b, rounds);

    // One untimed pass puts every file in the page cache and shows what `work` finds.
    for (const Case &c : cases) {
        const auto result = folder_compare::work(c.a, c.b);
        const auto counts =
            folder_compare::summarize(result.rows, result.errors_a, result.errors_b);
        std::printf("%-30s %zu lignes : %d identique(s), %d différence(s), %d erreur(s)\n",
                    c.name.c_str(), result.rows.size(), counts.identical, counts.different,
                    counts.errors);
    }

    std::map<std::string, std::vector<Timing>> ours, peer, python;
    for (int round = 0; round < rounds; ++round) {
        for (const Case &c : cases) {
            // Alternate which one runs first, so neither always finds the other's warm caches.
            auto run_ours = [&] {
                ours[c.name].push_back(measure([&] { folder_compare::work(c.a, c.b); }));
            };
            auto run_peer = [&] {
                peer[c.name].push_back(measure([&] { bench::run_quiet(c.peer); }));
            };
            auto run_python = [&] {
                python[c.name].push_back(measure([&] {
                    bench::run_quiet({"python3", BENCH_PYTHON_SCRIPT, c.a.string(), c.b.string()});
                }));
            };
            bench::in_turn(round, {run_ours, run_peer, run_python});
        }
    }

    auto wall = [](const std::vector<Timing> &t) {
        std::vector<double> v;
        for (const Timing &x : t)
            v.push_back(x.wall);
        return median(v);
    };
    auto cpu = [](const std::vector<Timing> &t) {
        std::vector<double> v;
        for (const Timing &x : t)
            v.push_back(x.cpu);
        return median(v);
    };
    for (const auto &[title, of] :
         {std::pair<const char *, std::function<double(const std::vector<Timing> &)>>{
              "temps écoulé", wall},
          {"temps processeur (utilisateur + système)", cpu}}) {
        std::printf("\nMédianes sur %d tours, %s, en secondes :\n", rounds, title);
        std::printf("%-30s %9s %9s %9s %12s %12s\n", "cas", "work", "pair", "python", "work/pair",
                    "work/python");
        for (const Case &c : cases) {
            const double o = of(ours[c.name]), p = of(peer[c.name]), y = of(python[c.name]);
            std::printf("%-30s %9.3f %9.3f %9.3f %12.2f %12.2f   (pair : %s)\n", c.name.c_str(), o,
                        p, y, o / p, o / y, c.peer[0].c_str());
        }
    }
    return 0;
}
