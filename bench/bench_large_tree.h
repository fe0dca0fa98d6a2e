#pragma once

// The tree of the large-file benchmarks, made once and kept: 100 folders (or `tops`) of 10
// sub-folders of 100 empty-bodied (sparse) files, 100,000 in all (1,000 per top folder); one
// file in ten reaches `minimum`.

#include "bench_support.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace bench_large_tree {

namespace fs = std::filesystem;

inline void make_tree(const fs::path &root, std::uint64_t minimum, int tops = 100)
{
    const bool made = bench::make_tree(
        root, 42,
        [minimum](const fs::path &folder, int i, std::mt19937_64 &generator) {
            const bool large = generator() % 10 == 0;
            const std::uint64_t size =
                large ? minimum + generator() % (4096ull * 1024 * 1024) : generator() % minimum;
            const fs::path file = folder / ("fichier" + std::to_string(i) + ".bin");
            std::ofstream(file).close();
            fs::resize_file(file, size);
        },
        tops);
    if (made)
        std::printf("tree: %d files\n", tops * 10 * 100);
}

} // namespace bench_large_tree
