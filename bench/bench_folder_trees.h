/*
 * Writes pairs of folder trees to compare, cutting the contents of their files from one shared
 * pool of pseudo-random bytes with a fixed seed. One function does it all, sized by the constants
 * beside it, which callers can also use to name the large files again. An empty marker written
 * last shows that a run reached its end: a later call finds it and returns, while a run cut short
 * is wiped and redone. The marker records no sizes, so changed constants take effect only once it
 * is gone.
 */
#pragma once

// The generated trees of the folder benchmarks, made once under a data folder and kept:
//   small/A   100,000 files of 32 B to 16 KiB in 5,050 folders
//   small/B   the same bytes
//   small/C   small/A with 1% of its files changed (same size), resized, removed or added
//   big/A     10 files of 200 MiB; big/B the same bytes

#include "bench_support.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace bench_trees {

namespace fs = std::filesystem;

inline constexpr int TOP_FOLDERS = 50;
inline constexpr int SUB_FOLDERS = 100;
inline constexpr int FILES_PER_FOLDER = 20;
inline constexpr std::size_t BIG_FILES = 10;
inline constexpr std::size_t BIG_SIZE = 200u * 1024 * 1024;

inline void generate(const fs::path &data)
{
    if (fs::exists(data / "ready"))
        return;
    std::fprintf(stderr, "Generating the trees under %s…\n", data.c_str());
    // Deletes everything under `data`, so a folder that holds anything else must not be passed.
    fs::remove_all(data);
    std::mt19937_64 random(20261215);
    std::vector<char> pool(64u * 1024 * 1024);
    for (std::size_t i = 0; i < pool.size(); i += 8) {
        const std::uint64_t value = random();
        std::memcpy(pool.data() + i, &value, 8);
    }
    const fs::path a = data / "small/A", b = data / "small/B", c = data / "small/C";
    std::uniform_int_distribution<std::size_t> size_of(32, 16384);
    // Keeps each slice within the pool: the greatest offset is 67,108,864 − 26,214,400 − 20,000 =
    // 40,874,464, and the longest small file adds 16,384.
    std::uniform_int_distribution<std::size_t> offset_of(0, pool.size() - BIG_SIZE / 8 - 20000);
    int n = 0;
    for (int top = 0; top < TOP_FOLDERS; ++top) {
        for (int sub = 0; sub < SUB_FOLDERS; ++sub) {
            char folder_name[32];
            std::snprintf(folder_name, sizeof folder_name, "d%02d/s%03d", top, sub);
            for (const fs::path &root : {a, b, c})
                fs::create_directories(root / folder_name);
            for (int f = 0; f < FILES_PER_FOLDER; ++f, ++n) {
                char file_name[32];
                std::snprintf(file_name, sizeof file_name, "f%02d.bin", f);
                const fs::path rel = fs::path(folder_name) / file_name;
                const std::size_t size = size_of(random);
                char *bytes = pool.data() + offset_of(random);
                bench::write_bytes(a / rel, bytes, size);
                bench::write_bytes(b / rel, bytes, size);
                // One file in 100 is altered in C, the four kinds taking turns: n = 0, 100, 200
                // and 300 give cases 0 to 3, and 400 starts over. A folder holds 20 files, so at
                // most one is altered and nouveau.bin is written no more than once in it.
                if (n % 100 != 0) {
                    bench::write_bytes(c / rel, bytes, size);
                    continue;
                }
                // Altered in a copy, since later files may be cut from the same bytes of the pool.
                std::string changed(bytes, size);
                switch ((n / 100) % 4) {
                case 0: // same size, one byte changed
                    changed[size / 2] = char(~changed[size / 2]);
                    bench::write_bytes(c / rel, changed.data(), size);
                    break;
                case 1: // resized
                    changed.push_back('x');
                    bench::write_bytes(c / rel, changed.data(), changed.size());
                    break;
                case 2: // removed
                    break;
                case 3: // kept, and a new file beside it
                    bench::write_bytes(c / rel, bytes, size);
                    bench::write_bytes(c / folder_name / "nouveau.bin", bytes, size);
                    break;
                }
            }
        }
    }
    for (const char *side : {"big/A", "big/B"}) {
        fs::create_directories(data / side);
        for (std::size_t i = 0; i < BIG_FILES; ++i) {
            std::vector<char> bytes(BIG_SIZE);
            // Eight pieces fill each file. Their start depends on the file number and the
            // position, not on the side, so A and B match. The remainder keeps it in the first
            // half of the pool: 33,554,432 + 26,214,400 stays below 67,108,864.
            for (std::size_t at = 0; at < BIG_SIZE; at += BIG_SIZE / 8)
                std::memcpy(bytes.data() + at,
                            pool.data() + (i * 7919 + at / 8) % (pool.size() / 2), BIG_SIZE / 8);
            bench::write_bytes(data / side / ("gros" + std::to_string(i) + ".bin"), bytes.data(),
                               bytes.size());
        }
    }
    bench::write_bytes(data / "ready", "", 0);
}

} // namespace bench_trees
