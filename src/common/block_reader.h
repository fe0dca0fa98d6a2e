#pragma once

#include "common/task_control.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>

// Reading a file block by block.
namespace blocks {

inline constexpr std::size_t BLOCK_SIZE = 1024 * 1024;

// One file opened for reading its blocks. Only a regular file is accepted (links followed):
// a pipe or a device would block or never end. Failures throw std::system_error with the
// system's error; the file is closed in every case.
class Reader
{
public:
    enum class Until { End, SizeAtOpen };

    // `folder`: a descriptor of the folder that `file` is relative to (POSIX systems).
    // Until::SizeAtOpen stops once the size seen at opening is read, which spares the read that
    // would only find the end.
    explicit Reader(const std::filesystem::path::value_type *file, Until until = Until::End,
                    int folder = -1);
    ~Reader();
    Reader(const Reader &) = delete;
    Reader &operator=(const Reader &) = delete;

    // Fills the buffer as far as the file goes; 0 at its end.
    std::size_t read(std::span<char> buffer);

private:
    static constexpr std::uint64_t NO_LIMIT = ~std::uint64_t(0);
#ifndef _WIN32
    int fd_ = -1;
#else
    void *handle_ = nullptr; // the file's HANDLE
#endif
    bool ended_ = false;
    std::uint64_t left_ = NO_LIMIT;
};

// Feeds the file's content to `consume`, one block of at most buffer.size() bytes at a time.
// With a `control`, each block is counted and the stop flag is checked before each read (then
// task::Stopped is thrown).
void for_each_block(const std::filesystem::path &file, std::span<char> buffer,
                    const std::function<void(const char *data, std::size_t size)> &consume,
                    const task::Control *control = nullptr);

} // namespace blocks
