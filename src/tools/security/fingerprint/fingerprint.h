#pragma once

#include "common/task_control.h"

#include <QString>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

// The fingerprint of one file: its size with its SHA-256 and MD5 digests, from one read.
namespace fingerprint {

struct Fingerprint
{
    QString name;       // the file name alone, as the history records it
    QString shown_name; // the same as the window shows it, every character accounted for
    std::uint64_t size = 0;
    std::string sha256; // 64 lower-case hexadecimal digits
    std::string md5;    // 32 lower-case hexadecimal digits

    // The eight lines shown to the user, without a line feed after the last.
    QString text() const;
};

// Reads files once each, in 1 MiB blocks: SHA-256 on the calling thread, MD5 on a helper
// thread fed copies of the same blocks, so the slower digest sets the pace alone. The
// algorithms are fetched once per process; contexts and buffers serve every file given to
// one Fingerprinter.
class Fingerprinter
{
public:
    Fingerprinter();
    ~Fingerprinter();
    Fingerprinter(const Fingerprinter &) = delete;
    Fingerprinter &operator=(const Fingerprinter &) = delete;

    // Only regular files are read (links followed). The size is queried after the reading.
    // Throws std::system_error (std::filesystem::filesystem_error included). With a `control`,
    // the size before reading is its total, each block is counted, and a stop throws
    // task::Stopped between two blocks.
    Fingerprint file(const std::filesystem::path &path, const task::Control *control = nullptr);

private:
    struct State;
    std::unique_ptr<State> state_;
};

// One file with a Fingerprinter of its own.
Fingerprint fingerprint(const std::filesystem::path &path, const task::Control *control = nullptr);

// "1,048,576": groups of three digits from the right, joined by commas.
QString group_digits(std::uint64_t number);

} // namespace fingerprint
