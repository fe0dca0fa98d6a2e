#pragma once

// What the benchmarks measure with (medians, elapsed and processor times) and the files and
// trees they measure on.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <stdexcept>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

inline constexpr std::uint64_t MIB = 1024 * 1024;

inline double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The actions of one round, forwards in even rounds and backwards in odd ones, so that no side
// always runs first (on a warmer cache or a cooler processor).
inline void in_turn(int round, const std::vector<std::function<void()>> &actions)
{
    if (round % 2 == 0)
        for (const auto &action : actions)
            action();
    else
        for (auto action = actions.rbegin(); action != actions.rend(); ++action)
            (*action)();
}

inline double milliseconds(Clock::duration elapsed)
{
    return std::chrono::duration<double, std::milli>(elapsed).count();
}

inline double seconds_since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

inline double milliseconds_of(const std::function<void()> &work)
{
    const auto start = Clock::now();
    work();
    return milliseconds(Clock::now() - start);
}

// Processor time (user + system) of this process, every thread included (RUSAGE_SELF), or of
// its waited-for children (RUSAGE_CHILDREN).
inline double cpu_seconds(int who = RUSAGE_SELF)
{
    rusage usage{};
    ::getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Timing
{
    double wall = 0; // seconds
    double cpu = 0;  // seconds
};

// The wall time of an action and the processor time that `cpu` counts during it.
inline Timing measure(const std::function<void()> &action, const std::function<double()> &cpu)
{
    const double cpu_start = cpu();
    const auto start = Clock::now();
    action();
    return {seconds_since(start), cpu() - cpu_start};
}

// The options of a benchmark that keeps its files in a folder between runs: "--runs N" (7 by
// default), "--dir D" and "--keep"; `other` is offered every other argument and its index, and
// says whether it took it (moving the index past a value it read).
struct FolderRun
{
    int runs = 7;
    fs::path dir;
    bool keep = false;
};
inline FolderRun folder_run(int argc, char **argv, fs::path dir,
                            const std::function<bool(const std::string &, int &)> &other = {})
{
    FolderRun run;
    run.dir = std::move(dir);
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--runs" && i + 1 < argc)
            run.runs = std::max(1, std::atoi(argv[++i]));
        else if (argument == "--dir" && i + 1 < argc)
            run.dir = argv[++i];
        else if (argument == "--keep")
            run.keep = true;
        else if (other)
            other(argument, i);
    }
    return run;
}

// A file of random bytes, no two mebibytes alike; one already of that size is kept.
inline void write_random(const fs::path &file, std::uint64_t size, std::uint64_t seed)
{
    std::error_code error;
    if (fs::file_size(file, error) == size && !error)
        return;
    std::mt19937_64 generator(seed);
    std::vector<std::uint64_t> block(MIB / 8);
    for (auto &word : block)
        word = generator();
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    for (std::uint64_t written = 0; written < size; written += MIB) {
        block[written / MIB % block.size()] ^= written;
        out.write(reinterpret_cast<const char *>(block.data()),
                  std::streamsize(std::min<std::uint64_t>(MIB, size - written)));
    }
}

// A file of that size that takes no room on disk; one already of that size is kept.
inline void write_sparse(const fs::path &file, std::uint64_t size)
{
    std::error_code error;
    if (fs::file_size(file, error) == size && !error)
        return;
    std::ofstream(file, std::ios::binary).close();
    fs::resize_file(file, size);
}

// Writes `size` bytes to `file`, made or emptied first.
inline void write_bytes(const fs::path &file, const char *data, std::size_t size)
{
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        throw std::runtime_error("cannot write " + file.string());
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0)
            break;
        data += n;
        size -= std::size_t(n);
    }
    ::close(fd);
}

// Runs a program without a shell, its standard output thrown away, and waits for it; false when
// it could not start or did not end with status 0.
inline bool run_quiet(std::vector<std::string> arguments)
{
    std::fflush(stdout);
    std::vector<char *> argv;
    for (std::string &argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (started != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        return false;
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

inline std::string numbered(const char *prefix, int i, const char *suffix = "")
{
    return std::string(prefix).append(std::to_string(i)).append(suffix);
}

// `tops` folders "dossier{n}" (100 by default) of 10 sub-folders "sous{n}" of 100 files each made
// by `make_file(folder, index, generator)`, the generator seeded with `seed`. A file "done" marks
// a finished tree, which is then kept as it is. True when the tree was made now.
inline bool
make_tree(const fs::path &root, std::uint64_t seed,
          const std::function<void(const fs::path &, int, std::mt19937_64 &)> &make_file,
          int tops = 100)
{
    if (fs::exists(root / "done"))
        return false;
    fs::remove_all(root);
    std::mt19937_64 generator(seed);
    for (int top = 0; top < tops; ++top)
        for (int sub = 0; sub < 10; ++sub) {
            const fs::path folder = root / numbered("dossier", top) / numbered("sous", sub);
            fs::create_directories(folder);
            for (int i = 0; i < 100; ++i)
                make_file(folder, i, generator);
        }
    std::ofstream(root / "done").close();
    return true;
}

// A figure of this process's /proc/self/status ("VmRSS", "VmHWM"), in bytes; 0 if unknown.
inline double status_bytes(const char *field)
{
    std::ifstream status("/proc/self/status");
    const std::string key = std::string(field) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, key.size(), key) == 0)
            return std::strtod(line.c_str() + key.size(), nullptr) * 1024;
    return 0;
}

// The memory an action takes at its peak: run in a child process, the peak of its resident size
// past what the child held when it started (the peak is reset there, so what the parent held
// does not count). In bytes; the child's wall time beside it, in seconds.
struct Peak
{
    double bytes = 0;
    double wall = 0;
};
inline Peak peak_in_child(const std::function<void()> &action)
{
    int channel[2];
    if (::pipe(channel) != 0)
        return {};
    std::fflush(stdout);
    const auto start = Clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        if (std::FILE *clear = std::fopen("/proc/self/clear_refs", "w")) {
            std::fputs("5", clear); // the peak back to the present size
            std::fclose(clear);
        }
        const double before = status_bytes("VmRSS");
        action();
        const double grown = status_bytes("VmHWM") - before;
        if (::write(channel[1], &grown, sizeof grown) != sizeof grown)
            ::_exit(1);
        ::_exit(0);
    }
    ::close(channel[1]);
    Peak peak;
    if (::read(channel[0], &peak.bytes, sizeof peak.bytes) != sizeof peak.bytes)
        peak.bytes = -1;
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    peak.wall = seconds_since(start);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || peak.bytes < 0) {
        std::fprintf(stderr, "a measured run failed\n");
        std::exit(1);
    }
    return peak;
}

// A rename batch: `count` files "IMG_{n}" with extensions ".JPG", ".txt", ".tar.GZ" and none,
// out of order; each holds its first name, so that it can be followed through renames.
inline void make_files(const fs::path &folder, int count)
{
    fs::create_directories(folder);
    static const char *extensions[] = {".JPG", ".txt", ".tar.GZ", ""};
    for (int i = 0; i < count; ++i) {
        char name[64];
        std::snprintf(name, sizeof name, "IMG_%05d%s", (i * 7919) % count, extensions[i % 4]);
        const int fd = ::open((folder / name).c_str(), O_CREAT | O_WRONLY | O_EXCL, 0644);
        if (fd < 0)
            continue;
        if (::write(fd, name, std::strlen(name)) < 0)
            std::perror("write");
        ::close(fd);
    }
}

} // namespace bench
