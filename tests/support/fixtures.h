#pragma once

// Fixture helpers that need no widget: the core test programs use them as well.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#else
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

// A data file's text with its line ends read as LF, once they are found to be all the
// system's own: CR LF on Windows, LF elsewhere. Any other mix is returned unchanged, so that
// the comparison that follows shows it.
inline QByteArray lf_lines(const QByteArray &bytes)
{
#ifdef _WIN32
    if (bytes.count('\n') != bytes.count("\r\n"))
        return bytes;
    return QByteArray(bytes).replace("\r\n", "\n");
#else
    return bytes;
#endif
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

// Makes a file or a folder unreadable while it lives: mode 000 on POSIX systems (which root
// still reads: see `effective`), on Windows held open without sharing, as by a program that
// locks it, so that every other opening is refused.
class Unreadable
{
public:
    explicit Unreadable(const std::filesystem::path &path) : path_(path)
    {
#ifdef _WIN32
        handle_ = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr);
#else
        std::filesystem::permissions(path, std::filesystem::perms::none);
#endif
    }
    ~Unreadable()
    {
        release();
    }
    Unreadable(const Unreadable &) = delete;
    Unreadable &operator=(const Unreadable &) = delete;

    // Readable again.
    void release()
    {
#ifdef _WIN32
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
        handle_ = INVALID_HANDLE_VALUE;
#else
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
#endif
    }

    // Whether reading it fails indeed.
    bool effective() const
    {
#ifdef _WIN32
        return handle_ != INVALID_HANDLE_VALUE;
#else
        return !running_as_root();
#endif
    }

private:
    std::filesystem::path path_;
#ifdef _WIN32
    HANDLE handle_ = INVALID_HANDLE_VALUE;
#endif
};

#ifdef _WIN32
// An empty regular file that this process holds open without sharing for as long as it runs:
// every other opening is refused, as for a file another program locks.
inline std::optional<std::filesystem::path> locked_file()
{
    struct Locked
    {
        QTemporaryDir dir;
        std::filesystem::path file = folder_path(dir) / "locked";
        std::unique_ptr<Unreadable> lock;
    };
    static Locked locked = [] {
        Locked made;
        std::ofstream(made.file, std::ios::binary).close();
        made.lock = std::make_unique<Unreadable>(made.file);
        return made;
    }();
    if (!locked.lock->effective())
        return std::nullopt;
    return locked.file;
}
#endif

// A symbolic link, to a folder or not; false when the system refuses it (Windows asks for the
// developer mode or an administrator, and Wine answers yes without making one).
inline bool make_symlink(const std::filesystem::path &target, const std::filesystem::path &link,
                         bool folder)
{
#ifdef _WIN32
    DWORD flags = 0x2; // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
    if (folder)
        flags |= SYMBOLIC_LINK_FLAG_DIRECTORY;
    CreateSymbolicLinkW(link.c_str(), target.c_str(), flags);
    const DWORD attributes = GetFileAttributesW(link.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT);
#else
    std::error_code error;
    if (folder)
        std::filesystem::create_directory_symlink(target, link, error);
    else
        std::filesystem::create_symlink(target, link, error);
    return !error;
#endif
}

// Why a test that needs a symbolic link stops when none can be made.
inline const char *const NO_SYMLINK =
    "no symbolic link can be made here (Wine's CreateSymbolicLinkW answers yes and makes none; "
    "Windows asks for the developer mode)";

} // namespace test_support
