// The start, from outside: the time from launching a program to its window's first paint, and
// its resident memory then, for the program and for an empty window of the same size, run in
// turn (medians of N runs each). Needs a display (run under xvfb-run).
//
//   bench_start [--runs N]
//   bench_start --files [--runs N]
//
// Each child runs with TAVRENDO_START_TRACE set and reports its first paint on standard error;
// the program's last timeline is printed in full. With --files, the program alone, in turn with
// normal data files and with crafted ones (favourites of 100,000 distinct names, 1.1 MB; the
// same kept under 1 MiB; a history of 80 MB of zeros), each written anew before each start in
// the program's data folder, whose content is put back at the end.
#include "bench_support.h"
#include <signal.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

struct Start
{
    double ms = -1;
    long resident_kib = -1;
    std::string timeline;
};

// Launches `path` and reads its standard error until the first-paint report, then ends it.
Start run(const char *path)
{
    int pipe_fds[2];
    if (pipe(pipe_fds) != 0)
        return {};
    const auto began = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipe_fds[1], STDERR_FILENO);
        close(pipe_fds[0]);
        close(pipe_fds[1]);
        setenv("TAVRENDO_START_TRACE", "1", 1);
        execl(path, path, static_cast<char *>(nullptr));
        _exit(127);
    }
    close(pipe_fds[1]);
    Start start;
    std::string text;
    char buffer[4096];
    bool painted = false;
    while (!painted) {
        const ssize_t got = read(pipe_fds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        text.append(buffer, std::size_t(got));
        if (start.ms < 0 && text.find("première peinture") != std::string::npos)
            start.ms =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - began)
                    .count();
        painted = text.find("mémoire résidente") != std::string::npos &&
                  text.find('\n', text.find("mémoire résidente")) != std::string::npos;
    }
    const auto memory = text.find("mémoire résidente : ");
    if (memory != std::string::npos)
        start.resident_kib =
            std::strtol(text.c_str() + memory + std::strlen("mémoire résidente : "), nullptr, 10);
    start.timeline = text;
    kill(child, SIGTERM);
    close(pipe_fds[0]);
    waitpid(child, nullptr, 0);
    return start;
}

using bench::median;

namespace fs = std::filesystem;

void write_bytes(const fs::path &file, const std::string &bytes)
{
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

// Favourites as a user has them, and 250 entries of history.
std::string normal_favorites()
{
    return "[\n  \"hash\",\n  \"text\"\n]";
}

std::string normal_history()
{
    std::string text = "[";
    for (int i = 0; i < 250; ++i)
        text += std::string(i ? "," : "") + "\n  {\n    \"date\": \"05/03/2025 14:07:09\",\n" +
                "    \"outil\": \"Texte\",\n    \"detail\": \"Transformation appliquée\"\n  }";
    return text + "\n]";
}

// `count` distinct names of no tool, 8 digits each, after "hash"; padded with spaces to `size`.
std::string many_names(int count, std::size_t size = 0)
{
    std::string text = "[\"hash\"";
    char name[16];
    for (int i = 0; i < count; ++i) {
        std::snprintf(name, sizeof name, ",\"%08d\"", i);
        text += name;
    }
    text += ']';
    if (size > text.size())
        text.insert(1, size - text.size(), ' ');
    return text;
}

struct DataCase
{
    const char *name;
    std::string favorites;
    bool huge_history = false;
};

// The program with each case's files, in turn; medians and ratios against the first case.
int run_with_files(int runs)
{
    const fs::path data = fs::path(PROGRAM_PATH).parent_path() / "data";
    const fs::path saved = data.string() + ".bench-saved";
    std::error_code error;
    fs::remove_all(saved, error);
    if (fs::exists(data))
        fs::rename(data, saved);
    fs::create_directory(data);
    const std::string history = normal_history();
    const std::vector<DataCase> cases{
        {"fichiers normaux", normal_favorites()},
        {"favoris.json de 100 000 noms (1,1 Mo)", many_names(100000)},
        {"favoris.json de 80 000 noms, 1 Mio tout juste", many_names(80000, 1 << 20)},
        {"historique.json de 80 Mo de zéros", normal_favorites(), true},
    };
    std::printf("favoris.json de 100 000 noms : %zu octets\n", cases[1].favorites.size());
    const auto prepare = [&](const DataCase &data_case) {
        for (const auto &item : fs::directory_iterator(data))
            fs::remove(item.path());
        write_bytes(data / "favoris.json", data_case.favorites);
        if (data_case.huge_history) {
            // Zeros that take no room: writing them would leave the next start to the writeback.
            write_bytes(data / "historique.json", "");
            fs::resize_file(data / "historique.json", 80'000'000);
        } else {
            write_bytes(data / "historique.json", history);
        }
        sync();
    };
    std::vector<std::vector<double>> ms(cases.size());
    int status = 0;
    for (int i = -1; i < runs && status == 0; ++i) // the first round warms the page cache
        for (std::size_t c = 0; c < cases.size(); ++c) {
            prepare(cases[c]);
            const Start start = run(PROGRAM_PATH);
            if (start.ms < 0) {
                std::fprintf(stderr, "bench_start : un démarrage n’a pas peint sa fenêtre.\n%s\n",
                             start.timeline.c_str());
                status = 1;
                break;
            }
            if (i >= 0)
                ms[c].push_back(start.ms);
        }
    fs::remove_all(data, error);
    if (fs::exists(saved))
        fs::rename(saved, data);
    if (status != 0)
        return status;
    const double normal = median(ms[0]);
    std::printf("Jusqu'à la première peinture (médianes de %d, démarrages alternés) :\n", runs);
    for (std::size_t c = 0; c < cases.size(); ++c)
        std::printf("  %-48s %8.1f ms  rapport %.2fx\n", cases[c].name, median(ms[c]),
                    median(ms[c]) / normal);
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    int runs = 15;
    bool files = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc)
            runs = std::max(1, std::atoi(argv[++i]));
        else if (std::strcmp(argv[i], "--files") == 0)
            files = true;
    }
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "bench_start : aucun affichage (lancer sous xvfb-run -a).\n");
        return 2;
    }
    if (files)
        return run_with_files(runs);
    // One start of each first: the files come into the page cache, as for a user's second start.
    run(PROGRAM_PATH);
    run(EMPTY_WINDOW_PATH);
    std::vector<double> program_ms, empty_ms, program_kib, empty_kib;
    std::string last_timeline;
    for (int i = 0; i < runs; ++i) {
        const Start program = run(PROGRAM_PATH);
        const Start empty = run(EMPTY_WINDOW_PATH);
        if (program.ms < 0 || empty.ms < 0) {
            std::fprintf(stderr, "bench_start : un démarrage n’a pas peint sa fenêtre.\n%s\n%s\n",
                         program.timeline.c_str(), empty.timeline.c_str());
            return 1;
        }
        program_ms.push_back(program.ms);
        empty_ms.push_back(empty.ms);
        program_kib.push_back(double(program.resident_kib));
        empty_kib.push_back(double(empty.resident_kib));
        last_timeline = program.timeline;
    }
    std::printf("Dernier démarrage du programme :\n%s\n", last_timeline.c_str());
    const double p = median(program_ms), e = median(empty_ms);
    const double pm = median(program_kib), em = median(empty_kib);
    std::printf("Jusqu'à la première peinture (médianes de %d) : programme %.1f ms, fenêtre vide "
                "%.1f ms, rapport %.2fx\n",
                runs, p, e, p / e);
    std::printf("Mémoire résidente à ce moment : programme %.1f Mio, fenêtre vide %.1f Mio, "
                "rapport %.2fx\n",
                pm / 1024, em / 1024, pm / em);
    return 0;
}
