#pragma once

#include "common/task_control.h"

#include <QString>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

// Reading a file block by block, and its SHA-256.
namespace files {

inline constexpr std::size_t BLOCK_SIZE = 1024 * 1024;

// Feeds the file's content to `consume`, one block of at most buffer.size() bytes at a time.
// Only regular files are read (links followed): a pipe or a device would block or never end.
// Throws std::system_error with the system's error; the file is closed in every case. With a
// `control`, each block is counted and the stop flag is checked before each read (then
// task::Stopped is thrown).
void for_each_block(const std::filesystem::path &file, std::span<char> buffer,
                    const std::function<void(const char *data, std::size_t size)> &consume,
                    const task::Control *control = nullptr);

// The SHA-256 of files, one after the other: the algorithm is fetched once and the context
// and the 1 MiB buffer serve every file of a task.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    // 64 lower-case hexadecimal digits. Throws std::system_error, or task::Stopped.
    std::string file(const std::filesystem::path &path, const task::Control *control = nullptr);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The SHA-256 of one file, with a digester kept per thread. Throws std::system_error.
std::string sha256_file(const std::filesystem::path &path, const task::Control *control = nullptr);

// Whether two files hold the same bytes, each read to its end in blocks of BLOCK_SIZE (as their
// digests would be), a byte comparison standing in for the comparison of two SHA-256 digests.
// The first file is opened first: when it cannot be opened, the second is left alone. Only
// regular files are read, each as far as its size when opened. The two buffers, and the folder
// of the last file of each side, serve every pair of a task.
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

    std::vector<char> buffer_a_;
    std::vector<char> buffer_b_;
    Folder folder_a_;
    Folder folder_b_;
};

// Lower-case hexadecimal text of bytes.
std::string hex(const unsigned char *bytes, std::size_t size);

} // namespace files
