#pragma once

// The tree of the large-file benchmarks, made once and kept: 100 folders of 10 sub-folders of
// 100 empty-bodied (sparse) files, 100,000 in all; one file in ten reaches `minimum`.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace bench_large_tree {

namespace fs = std::filesystem;

inline void make_tree(const fs::path &root, std::uint64_t minimum)
{
    if (fs::exists(root / "done"))
        return;
    fs::remove_all(root);
    // 100 folders of 10 sub-folders of 100 files; one file in ten reaches the threshold.
    std::mt19937_64 generator(42);
    int made = 0;
    for (int top = 0; top < 100; ++top) {
        for (int sub = 0; sub < 10; ++sub) {
            const fs::path folder =
                root / ("dossier" + std::to_string(top)) / ("sous" + std::to_string(sub));
            fs::create_directories(folder);
            for (int i = 0; i < 100; ++i, ++made) {
                const bool large = generator() % 10 == 0;
                const std::uint64_t size = large ? minimum + generator() % (4096ull * 1024 * 1024)
                                                 : generator() % (minimum);
                const fs::path file = folder / ("fichier" + std::to_string(i) + ".bin");
                std::ofstream(file).close();
                fs::resize_file(file, size);
            }
        }
    }
    std::ofstream(root / "done").close();
    std::printf("tree: %d files\n", made);
}

} // namespace bench_large_tree
