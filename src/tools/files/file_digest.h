#pragma once

#include <QString>

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>

// Reading a file block by block, and its SHA-256.
namespace files {

inline constexpr std::size_t BLOCK_SIZE = 1024 * 1024;

// Feeds the file's content to `consume`, one block of at most buffer.size() bytes at a time.
// Only regular files are read (links followed): a pipe or a device would block or never end.
// Throws std::system_error with the system's error; the file is closed in every case.
void for_each_block(const std::filesystem::path &file, std::span<char> buffer,
                    const std::function<void(const char *data, std::size_t size)> &consume);

// The SHA-256 of files, one after the other: the algorithm is fetched once and the context
// and the 1 MiB buffer serve every file of a task.
class Sha256
{
public:
    Sha256();
    ~Sha256();
    Sha256(const Sha256 &) = delete;
    Sha256 &operator=(const Sha256 &) = delete;

    // 64 lower-case hexadecimal digits. Throws std::system_error.
    std::string file(const std::filesystem::path &path);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The SHA-256 of one file, with a digester kept per thread. Throws std::system_error.
std::string sha256_file(const std::filesystem::path &path);

// Lower-case hexadecimal text of bytes.
std::string hex(const unsigned char *bytes, std::size_t size);

} // namespace files
