#pragma once

#include "common/task_control.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace files {

// Whether two files hold the same bytes, each read to its end in blocks of BLOCK_SIZE (as their
// digests would be), a byte comparison standing in for the comparison of two SHA-256 digests.
// The first file is opened first: when it cannot be opened, the second is left alone. Only
// regular files are read, each as far as its size when opened. The two buffers, and the folder
// of the last file of each side, serve every pair given to one comparer: two comparisons at
// once take two comparers.
class ContentCompare
{
public:
    enum class Result { Same, Different, Unreadable };

    ContentCompare();
    ~ContentCompare();
    ContentCompare(const ContentCompare &) = delete;
    ContentCompare &operator=(const ContentCompare &) = delete;

    // With a `control`, the bytes of both files are counted and the stop flag is checked
    // before each pair of blocks (task::Stopped is thrown, never taken as unreadable).
    Result compare(const std::filesystem::path &a, const std::filesystem::path &b,
                   const task::Control *control = nullptr);
    Result compare(const std::filesystem::path::value_type *a,
                   const std::filesystem::path::value_type *b,
                   const task::Control *control = nullptr);

private:
    // The folder of the last file of one side, kept open while its files follow one another.
    struct Folder
    {
        std::filesystem::path::string_type path;
        int fd = -1;
        const std::filesystem::path::value_type *
        locate(const std::filesystem::path::value_type *file);
    };

    // Left uninitialised: a page of them takes memory only once a read reaches it, so the
    // buffers of small files stay small.
    std::unique_ptr<char[]> buffer_a_;
    std::unique_ptr<char[]> buffer_b_;
    Folder folder_a_;
    Folder folder_b_;
};

} // namespace files
