#pragma once

// Fixture helpers that need no widget: the core test programs use them as well.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <filesystem>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace test_support {

// The temporary folder as a native path.
inline std::filesystem::path folder_path(const QTemporaryDir &dir)
{
#ifdef _WIN32
    return std::filesystem::path(dir.path().toStdWString());
#else
    return std::filesystem::path(dir.path().toStdString());
#endif
}

// A name written in UTF-8 as the system's own path text, and back: bytes on POSIX systems,
// UTF-16 on Windows.
inline std::filesystem::path::string_type native_name(const QByteArray &utf8)
{
#ifdef _WIN32
    return QString::fromUtf8(utf8).toStdWString();
#else
    return std::string(utf8.constData(), std::size_t(utf8.size()));
#endif
}

inline QByteArray name_bytes(const std::filesystem::path::string_type &native)
{
#ifdef _WIN32
    return QString::fromStdWString(native).toUtf8();
#else
    return QByteArray(native.data(), qsizetype(native.size()));
#endif
}

inline QString native_text(const std::filesystem::path::string_type &native)
{
    return QString::fromUtf8(name_bytes(native));
}

// Whether the tests run as root, for whom a file of mode 000 is still readable. Windows has
// neither root nor modes: there the question is never asked.
inline bool running_as_root()
{
#ifdef _WIN32
    return false;
#else
    return ::geteuid() == 0;
#endif
}

} // namespace test_support
