#pragma once

// Fixture helpers that need no widget: every test program links them.

#include "platform/os.h"
#include "platform/process.h"

#include <QByteArray>
#include <QMetaType>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <filesystem>
#include <optional>

Q_DECLARE_METATYPE(platform::Os)

namespace test_support {

// The temporary folder as a native path.
std::filesystem::path folder_path(const QTemporaryDir &dir);

// Whether the tests run as root, for whom a file of mode 000 is still readable.
bool running_as_root();

// A temporary folder that may hold names that are not valid UTF-8, which QTemporaryDir
// cannot remove: its content is removed through the native bytes first.
struct Scratch
{
    Scratch();
    ~Scratch();
    Scratch(const Scratch &) = delete;
    Scratch &operator=(const Scratch &) = delete;

    QTemporaryDir dir;
    std::filesystem::path root;
};

QByteArray read_file(const std::filesystem::path &file);
// Creates the missing folders above the file, then writes its bytes.
void write_file(const std::filesystem::path &file, const QByteArray &bytes);
// A file of that size that takes no room on disk.
void write_sparse(const std::filesystem::path &file, std::uint64_t size);

// A regular file that no one can read, root included: reading /proc/self/mem at offset 0
// fails with EIO. Its size reads as 0. None where the system has no such file.
std::optional<std::filesystem::path> unreadable_file();

// An argument list as text, one item an argument.
QStringList texts_of(const platform::Arguments &arguments);

// A run that finished with exit code 0 and these outputs.
platform::RunResult finished(const QByteArray &out, const QByteArray &err = {});

} // namespace test_support
