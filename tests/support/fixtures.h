#pragma once

// Fixture helpers that need no widget: the core test programs use them as well.

#include <QTemporaryDir>

#include <filesystem>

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

} // namespace test_support
