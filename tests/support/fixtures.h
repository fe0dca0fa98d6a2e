#pragma once

// Fixture helpers that need no widget: every test program links them.

#include "platform/os.h"
#include "platform/process.h"
#include "platform/system_programs.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>

#ifdef _WIN32
#include <windows.h>
#endif

Q_DECLARE_METATYPE(platform::Os)

namespace test_support {

// The temporary folder as a native path.
std::filesystem::path folder_path(const QTemporaryDir &dir);

// Whether the tests run as root, for whom a file of mode 000 is still readable. Windows has
// neither root nor modes: there the question is never asked.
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
// Creates the missing folders above the file, then writes `size` bytes of `fill` into it.
void write_filled(const std::filesystem::path &file, std::uint64_t size, char fill = 'x');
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
// fails with EIO; on Windows an empty file that this process holds open without sharing. Its
// size reads as 0. None where the system has no such file.
std::optional<std::filesystem::path> unreadable_file();

// Bytes from a seeded generator: the same seed gives the same bytes.
QByteArray random_bytes(qsizetype size, unsigned seed);

// A path as the user would type it.
QString path_text(const std::filesystem::path &path);

// An argument list as text, one item an argument.
QStringList texts_of(const platform::Arguments &arguments);

// The Windows release this system is, named from its version numbers ("7", "8.1", "10", "11"
// from build 22000), as a user reads it.
QString windows_release_name();

// A run that finished with exit code 0 and these outputs.
platform::RunResult finished(const QByteArray &out, const QByteArray &err = {});

// The folders of a Windows of another user, whose name holds a space and a single quote.
platform::SystemFolders other_user_folders();

// Whether this process still holds `file` open (Linux: its descriptors; Windows: an opening
// that shares nothing is refused).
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

// A data file's bytes with its line ends read as LF (see lf_lines).
inline QByteArray read_lines(const std::filesystem::path &file)
{
    return lf_lines(read_file(file));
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
