// The start, from outside: the time from launching a program to its window's first paint, and
// its resident memory then, for the program and for an empty window of the same size, run in
// turn (medians of N runs each). Needs a display (run under xvfb-run).
//
//   bench_start [--runs N]
//
// Each child runs with TAVRENDO_START_TRACE set and reports its first paint on standard error;
// the program's last timeline is printed in full.
#include "bench_support.h"
#include <signal.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

} // namespace

int main(int argc, char *argv[])
{
    int runs = 15;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0)
            runs = std::max(1, std::atoi(argv[++i]));
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        std::fprintf(stderr, "bench_start : aucun affichage (lancer sous xvfb-run -a).\n");
        return 2;
    }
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
