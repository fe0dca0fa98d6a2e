#pragma once

// Fixture helpers that need no widget: every test program links them.

#include "platform/os.h"
#include "platform/process.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <filesystem>
#include <functional>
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
// A file name from its bytes (UTF-8 on Windows), and back.
std::filesystem::path name_path(const QByteArray &name);
QByteArray path_name(const std::filesystem::path &name);

// Files named by their bytes, each holding its own first name, so that it can be followed
// through renames.
void make_files(const std::filesystem::path &folder, const QList<QByteArray> &names);
// What a folder holds: name → content for files, "<folder>" and "<link>" for the others.
QMap<QByteArray, QByteArray> entries(const std::filesystem::path &folder);
// A file of that size that takes no room on disk.
void write_sparse(const std::filesystem::path &file, std::uint64_t size);

// A regular file that no one can read, root included: reading /proc/self/mem at offset 0
// fails with EIO. Its size reads as 0. None where the system has no such file.
std::optional<std::filesystem::path> unreadable_file();

// Bytes from a seeded generator: the same seed gives the same bytes.
QByteArray random_bytes(qsizetype size, unsigned seed);

// A path as the user would type it.
QString path_text(const std::filesystem::path &path);

// An argument list as text, one item an argument.
QStringList texts_of(const platform::Arguments &arguments);

// A run that finished with exit code 0 and these outputs.
platform::RunResult finished(const QByteArray &out, const QByteArray &err = {});

// Whether this process still holds `file` open (Linux: its descriptors; Windows: an open file
// cannot be renamed there).
bool held_open(const std::filesystem::path &file);

// Lets every user into the tree: its folders listable, its files readable. A check run
// without root's rights (as_unprivileged) then meets only the modes a test sets after.
void open_to_others(const std::filesystem::path &root);

// Runs `check` as a user without privileges, so that a file or folder of mode 000 is refused
// as it is to anyone else; its answer. As root (as CI runs) on Linux, this thread's file-system
// identity becomes "nobody" for the call, which also drops root's right to override file modes
// (threads that `check` starts inherit it); elsewhere as root, `check` runs in a forked child
// that switched to "nobody". Otherwise it simply runs here. `check` reports through its result.
bool as_unprivileged(const std::function<bool()> &check);

} // namespace test_support
