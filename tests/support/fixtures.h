#pragma once

// Fixture helpers that need no widget: the core test programs use them as well.

#include <QTemporaryDir>

#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace test_support {

// The temporary folder as a native path.
inline std::filesystem::path folder_path(const QTemporaryDir &dir)
{
    return std::filesystem::path(dir.path().toStdString());
}

// Whether the tests run as root, for whom a file of mode 000 is still readable.
inline bool running_as_root()
{
    return ::geteuid() == 0;
}

// Whether this process still holds `file` open (Linux: its descriptors; Windows: an open file
// cannot be renamed there).
inline bool held_open(const std::filesystem::path &file)
{
    std::error_code error;
#ifdef __linux__
    const std::filesystem::path target = std::filesystem::canonical(file, error);
    for (const auto &entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        std::error_code link_error;
        if (std::filesystem::read_symlink(entry.path(), link_error) == target && !link_error)
            return true;
    }
    return false;
#else
    std::filesystem::path moved = file;
    moved += ".moved";
    std::filesystem::rename(file, moved, error);
    if (error)
        return true;
    std::filesystem::rename(moved, file, error);
    return false;
#endif
}

} // namespace test_support
