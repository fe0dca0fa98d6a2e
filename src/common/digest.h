#pragma once

#include "common/task_control.h"

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>

// Message digests of OpenSSL, fed block by block.
namespace digest {

enum class Algorithm { Sha256, Md5 };

// One digest in progress. The algorithm is fetched once per process and shared by every
// thread; the context serves every file of a task (`start` begins again). Every call into the
// library is checked: a failure throws std::runtime_error.
class Digest
{
public:
    explicit Digest(Algorithm algorithm);
    ~Digest();
    Digest(const Digest &) = delete;
    Digest &operator=(const Digest &) = delete;

    void start();
    void update(const char *data, std::size_t size);
    // Lower-case hexadecimal digits; `start` must come before the next update.
    std::string finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The SHA-256 of files, one after the other: one context and one 1 MiB buffer serve every
// file of a task.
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

// The SHA-256 of one file, with a digester of its own. Throws std::system_error.
std::string sha256_file(const std::filesystem::path &path, const task::Control *control = nullptr);

// Lower-case hexadecimal text of bytes.
std::string hex(const unsigned char *bytes, std::size_t size);

} // namespace digest
